#include <functional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include "dictation/TranscriptionViewModelControl.h"
#include "support/DictationRig.h"
#include "support/FakeAudioQuickCheck.h"
#include "support/FakeFileRevealer.h"
#include "support/FakePrompter.h"
#include "support/LogCapture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/pages/home/HomeView.h"
#include "ui/pages/home/QuickActionButton.h"
#include "ui/pages/home/QuickActionsCard.h"

using namespace std::chrono_literals;

// The History page and Home over the real view model while a long stored record loads: what
// the user deletes or clears meanwhile applies to the history that is kept.
namespace {

constexpr int kStored = 10000;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<TranscriptionResult> longRecord()
{
    QList<TranscriptionResult> history;
    for (int i = 0; i < kStored; ++i) {
        TranscriptionResult entry;
        entry.id = QUuid::createUuid();
        entry.text = QString("stored %1").arg(i);
        entry.timestamp = 800000000.0 - i * 60;
        history.append(entry);
    }
    return history;
}

// The whole-record copies beside the store.
QStringList copiesOfTheWhole(platform::UserDefaults& store)
{
    return QDir(store.folder()).entryList({ "transcriptionHistory.full-*" }, QDir::Files);
}

QSet<QUuid> ids(const QJsonArray& list)
{
    QSet<QUuid> found;
    for (const QJsonValue& entry : list)
        found.insert(QUuid::fromString(entry.toObject().value("id").toString()));
    return found;
}

enum class Action { deleteOnHistory, clearOnHistory, clearOnHome };
enum class When { beforeTheRead, afterTheDecode, afterItArrived };

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(When)

class TestHistoryLoad : public QObject
{
    Q_OBJECT
    QTemporaryDir m_state;

private slots:
    void initTestCase() { qputenv("XDG_STATE_HOME", m_state.path().toUtf8()); }

    // The page wrote its short list over the record while it loaded (the record's copy aside
    // then held only that list: 9,900 of 10,000 entries gone), and a clear during the load
    // brought the decoded 100 back. Now: nothing the user did not delete is lost, nothing
    // cleared comes back, the copy aside is the whole record as it was stored, and a clear
    // deletes that copy as well.
    void userChangesDuringALongLoad_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<When>("when");
        const QList<std::pair<const char*, Action>> actions { { "delete", Action::deleteOnHistory },
            { "History clear all", Action::clearOnHistory },
            { "Home clear history", Action::clearOnHome } };
        const QList<std::pair<const char*, When>> moments { { "before the read",
                                                                When::beforeTheRead },
            { "after the decode", When::afterTheDecode },
            { "after it arrived", When::afterItArrived } };
        for (const auto& [actionName, action] : actions)
            for (const auto& [whenName, when] : moments)
                QTest::addRow("%s, %s", actionName, whenName) << action << when;
    }
    void userChangesDuringALongLoad()
    {
        QFETCH(Action, action);
        QFETCH(When, when);
        DictationRig rig;
        const QList<TranscriptionResult> stored = longRecord();
        QVERIFY(rig.store.setData(
            TranscriptionViewModel::historyKey, *TranscriptionResult::encodeList(stored)));
        const QByteArray original
            = fileBytes(rig.store.pathFor(TranscriptionViewModel::historyKey));

        // The load waits for the key's queued writes: a write held on the store's writer thread
        // holds the load before it reads anything.
        QSemaphore gate;
        QSemaphore released;
        auto release = [&] {
            gate.release();
            released.release();
        };
        // A hang guard only: code that writes the record from the main thread during the load
        // would wait for this write for ever.
        std::thread guard([&] {
            if (!released.tryAcquire(1, 30000)) gate.release();
        });
        auto cleanup = qScopeGuard([&] {
            if (released.available() == 0) release();
            guard.join();
        });
        rig.store.setJsonLater(
            TranscriptionViewModel::historyKey, [&]() -> std::optional<QJsonValue> {
                gate.acquire();
                return std::nullopt; // writes nothing
            });
        rig.vm = rig.buildViewModel();
        rig.loadModel(QStringLiteral(" said during the load"));
        rig.dictate();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        rig.advanceUntil([&] { return rig.vm->state().isIdle(); });
        const QUuid dictated = rig.vm->transcriptionHistory().first().id;

        TranscriptionViewModelControl control(std::move(rig.vm), *rig.devices);
        QVERIFY(control.isHistoryLoading());
        FakePrompter prompter;
        FakeFileRevealer revealer;
        HistoryView history({ control, rig.store, rig.clipboard, rig.clock, prompter, revealer,
            rig.recordingsFolder() });
        history.resize(800, 600);
        history.show();
        FakeAudioQuickCheck audioCheck;
        HomeView home(control, *rig.devices, rig.settings, rig.pasteboard, audioCheck);
        home.resize(800, 900);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&history));
        QCOMPARE(history.rows().size(), 1);

        if (when != When::beforeTheRead) {
            release();
            // Decoded, its result queued to the main thread and not yet taken in...
            QThreadPool::globalInstance()->waitForDone();
            QVERIFY(control.isHistoryLoading());
            // ...or taken in as well.
            if (when == When::afterItArrived) QTRY_VERIFY(!control.isHistoryLoading());
        }
        switch (action) {
        case Action::deleteOnHistory: {
            HistoryRowView* row = history.row(dictated);
            QVERIFY(row);
            row->setSelected(true); // shows its action bar
            QTest::mouseClick(row->actionButton("deleteButton"), Qt::LeftButton);
            break;
        }
        case Action::clearOnHistory:
            QTest::mouseClick(history.clearHistoryButton(), Qt::LeftButton);
            break;
        case Action::clearOnHome:
            QTest::mouseClick(
                home.quickActionsCard()->button(QuickActionsCard::Action::clear), Qt::LeftButton);
            break;
        }
        if (when == When::beforeTheRead) release();
        // Shown, and the whole record copied aside.
        QTRY_VERIFY(control.viewModel().isHistoryLoaded());
        QCoreApplication::processEvents();
        rig.store.waitForWrites();

        const QList<TranscriptionResult> shown = control.transcriptionHistory();
        if (action == Action::deleteOnHistory) {
            // The whole record is kept aside exactly as it was stored.
            const QStringList copies = copiesOfTheWhole(rig.store);
            QCOMPARE(copies.size(), 1);
            QCOMPARE(fileBytes(rig.store.folder() + "/" + copies.first()), original);
            // The newest of the record (beside the dictation, once it had arrived); the deleted
            // dictation nowhere.
            const int newest = when == When::afterItArrived ? 99 : 100;
            QCOMPARE(shown.size(), newest);
            QCOMPARE(shown.first().text, QString("stored 0"));
            const QJsonArray kept = rig.storedHistory();
            QCOMPARE(ids(kept), ids(*TranscriptionResult::toJsonList(stored.first(newest))));
            QVERIFY(!ids(kept).contains(dictated));
            QTRY_COMPARE(history.rows().size(), newest);
        } else {
            // Cleared stays cleared: in the views and at the next start. The copy of the whole
            // record went too (it kept every cleared entry).
            QVERIFY(shown.isEmpty());
            QVERIFY(!rig.store.contains(TranscriptionViewModel::historyKey));
            QCOMPARE(copiesOfTheWhole(rig.store), QStringList());
            QVERIFY(history.showsEmptyState());
            QCOMPARE(history.emptyTitle()->text(), QStringLiteral("No Transcriptions Yet"));
            QVERIFY(!home.findChild<StyledLabel*>("emptyHistory")->isHidden());
        }
        QCOMPARE(rig.notificationTitles(), QStringList());
    }

    // The quit comes while the long record is still being read, after a dictation: that
    // dictation waited for the record and went with the process; then the quit waited for the
    // whole read and its copy. Now the read is dropped, the record stays as it was, and the
    // dictation is kept for the next start, which shows it in front of the stored entries.
    void aQuitDuringALongLoadKeepsWhatWasDictated()
    {
        DictationRig rig;
        const QList<TranscriptionResult> stored = longRecord();
        QVERIFY(rig.store.setData(
            TranscriptionViewModel::historyKey, *TranscriptionResult::encodeList(stored)));
        const QByteArray original
            = fileBytes(rig.store.pathFor(TranscriptionViewModel::historyKey));
        // The load waits behind a write held on the store's writer thread.
        QSemaphore gate;
        auto release = qScopeGuard([&] { gate.release(); });
        rig.store.setJsonLater(
            TranscriptionViewModel::historyKey, [&]() -> std::optional<QJsonValue> {
                gate.acquire();
                return std::nullopt;
            });
        rig.vm = rig.buildViewModel();
        rig.loadModel(QStringLiteral(" said during the load"));
        rig.dictate();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        rig.advanceUntil([&] { return rig.vm->state().isIdle(); });
        QVERIFY(!rig.vm->hasHistoryArrived());
        const QUuid dictated = rig.vm->transcriptionHistory().first().id;

        // The read goes on a while after the quit.
        std::thread later([&] {
            std::this_thread::sleep_for(200ms);
            release.dismiss();
            gate.release();
        });
        LogCapture out;
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        later.join();
        rig.store.waitForWrites();
        // The store's own last try runs first and waits for the held write; on a busy machine
        // the read may end before the history's quit drops it, and is then taken in and saved.
        // Either way nothing is lost (checked at the next start below).
        if (out.text().contains("The stored history's read was dropped at quit")) {
            QCOMPARE(fileBytes(rig.store.pathFor(TranscriptionViewModel::historyKey)), original);
            QCOMPARE(copiesOfTheWhole(rig.store), QStringList());
        } else {
            QVERIFY2(out.text().contains("History loaded: 100 items"), qPrintable(out.text()));
        }

        rig.vm = rig.makeViewModel();
        const QList<TranscriptionResult> shown = rig.vm->transcriptionHistory();
        QCOMPARE(shown.size(), 100);
        QCOMPARE(shown.first().id, dictated);
        rig.store.waitForWrites();
        QCoreApplication::processEvents(); // the save's report
        const QJsonArray kept = rig.storedHistory();
        QCOMPARE(kept.size(), 100);
        QCOMPARE(QUuid::fromString(kept.first().toObject().value("id").toString()), dictated);
        QJsonArray rest = kept;
        rest.removeFirst();
        QCOMPARE(ids(rest), ids(*TranscriptionResult::toJsonList(stored.first(99))));
        const QStringList copies = copiesOfTheWhole(rig.store);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(rig.store.folder() + "/" + copies.first()), original);
        QVERIFY(!rig.store.contains(HistoryKeeper::addedKey));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestHistoryLoad)
#include "tst_historyload.moc"
