#include <functional>
#include <memory>
#include <thread>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "history/HistoryKeeper.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TinyDisk.h"
#include "support/Undeletable.h"

using namespace std::chrono_literals;

// The history's keeping on a real store folder: its read off the main thread, the long
// record's copy aside and hold, the clear and the last save at quit.
namespace {

const QString& key = HistoryKeeper::key;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QList<TranscriptionResult> entries(int count, const QString& word, int length = 0)
{
    QList<TranscriptionResult> history;
    for (int i = 0; i < count; ++i) {
        TranscriptionResult entry;
        entry.id = QUuid::createUuid();
        entry.text = QString("%1 %2").arg(word).arg(i)
            + (length ? u' ' + QString(length, u'w') : QString());
        entry.timestamp = 800000000.0 - i * 60;
        history.append(entry);
    }
    return history;
}

// A record longer than the history keeps: 120 entries of 300 characters.
QByteArray longHistory()
{
    return *TranscriptionResult::encodeList(entries(120, "entry", 300));
}

QStringList historyFiles(platform::UserDefaults& store)
{
    return QDir(store.folder()).entryList({ "transcriptionHistory.*" }, QDir::Files);
}

QStringList copiesOfTheWhole(platform::UserDefaults& store)
{
    return QDir(store.folder()).entryList({ "transcriptionHistory.full-*" }, QDir::Files);
}

// Every worker of the global pool busy until release(): a job started meanwhile waits, queued.
class BusyPool
{
public:
    BusyPool()
    {
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
                m_finished.release();
            });
        m_started.acquire(QThreadPool::globalInstance()->maxThreadCount());
    }
    ~BusyPool() { release(); }
    void release()
    {
        if (m_released) return;
        m_released = true;
        m_gate.release(QThreadPool::globalInstance()->maxThreadCount());
        m_finished.acquire(QThreadPool::globalInstance()->maxThreadCount());
    }

private:
    QSemaphore m_started;
    QSemaphore m_gate;
    QSemaphore m_finished;
    bool m_released = false;
};

QString idText(const TranscriptionResult& entry)
{
    return entry.id.toString(QUuid::WithoutBraces).toUpper();
}

QStringList ids(const QList<TranscriptionResult>& history)
{
    QStringList out;
    for (const auto& entry : history)
        out.append(idText(entry));
    return out;
}

QStringList ids(const QJsonArray& stored)
{
    QStringList out;
    for (const auto& entry : stored)
        out.append(entry.toObject().value("id").toString());
    return out;
}

// The event loop ends as the application's does, and the quit's last saves run (the store's
// before the keeper's, as they are made). `last` runs in the loop's last event.
void quit(const std::function<void()>& last = {})
{
    QTimer::singleShot(0, [last] {
        if (last) last();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
}

// What the next start shows: a store of its own on the same folder, and a keeper over it.
QList<TranscriptionResult> nextStart(const QString& folder)
{
    FakeClock clock;
    platform::UserDefaults store(folder, clock);
    HistoryKeeper keeper(store, clock);
    keeper.load();
    if (!QTest::qWaitFor([&] { return keeper.isLoaded(); }, 10000))
        qWarning("The stored history did not arrive in 10 s");
    store.waitForWrites();
    QCoreApplication::processEvents();
    return keeper.entries();
}

// A store on a folder, the fake clock and the keeper over them.
struct KeeperRig
{
    explicit KeeperRig(const QString& folder = {})
        : store(folder.isEmpty() ? dir.path() + "/defaults" : folder, clock)
    { }

    // A keeper whose stored history has arrived (and its copy aside made or failed).
    std::unique_ptr<HistoryKeeper> makeKeeper()
    {
        auto made = buildKeeper();
        if (!QTest::qWaitFor([&] { return made->isLoaded(); }, 10000))
            qWarning("The stored history did not arrive in 10 s");
        return made;
    }
    // One that may still be reading it.
    std::unique_ptr<HistoryKeeper> buildKeeper()
    {
        auto made = std::make_unique<HistoryKeeper>(store, clock);
        made->load();
        return made;
    }
    // A new dictation's entry, as the view model hands it over.
    TranscriptionResult add(const QString& text = QStringLiteral("dictated"))
    {
        TranscriptionResult entry;
        entry.id = QUuid::createUuid();
        entry.text = text;
        entry.timestamp = 900000000.0 + ++added;
        keeper->add(entry);
        return entry;
    }
    QJsonArray storedHistory()
    {
        const auto bytes = store.data(key);
        return bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
    }

    QTemporaryDir dir;
    // Times the keeper's retries of a held record's copy and the store's of a failed write.
    FakeClock clock;
    platform::UserDefaults store;
    std::unique_ptr<HistoryKeeper> keeper;
    int added = 0;
};

// The long record held on a full disk (no room for its copy aside) and three dictations
// added since: `whole` gets the record's bytes, `dictated` the new ids, newest first.
void holdWithDictations(TinyDisk& disk, KeeperRig& rig, QByteArray& whole, QStringList& dictated)
{
    QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
    QVERIFY(rig.store.setData(key, longHistory()));
    whole = fileBytes(rig.store.pathFor(key));
    disk.fill(32 * 1024);
    rig.keeper = rig.makeKeeper();
    QVERIFY(rig.store.isHeld(key));
    for (int i = 0; i < 3; ++i)
        dictated.prepend(idText(rig.add()));
    rig.store.waitForWrites();
    // The first add tried the copy again: its answer is in before the caller changes the disk
    // (on a busy machine the try ran after that and made the copy while there was room).
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(rig.store.isHeld(key));
}

} // namespace

class TestHistoryKeeper : public QObject
{
    Q_OBJECT

private slots:
    // A longer stored list (only an outside edit makes one) loads as its newest hundred by
    // date, in stored order; the whole record is kept aside before a save shortens it.
    void keepsTheNewestHundred_data()
    {
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("newest first, as the app stores it") << true << "0"
                                                            << "99";
        QTest::newRow("oldest first") << false << "20"
                                      << "119";
    }
    void keepsTheNewestHundred()
    {
        QFETCH(bool, newestFirst);
        QFETCH(QString, first);
        QFETCH(QString, last);
        KeeperRig rig;
        QList<TranscriptionResult> history;
        for (int i = 0; i < 120; ++i) {
            TranscriptionResult result;
            result.id = QUuid::createUuid();
            result.text = QString::number(i);
            result.timestamp = 800000000.0 + (newestFirst ? -i : i) * 60;
            history.append(result);
        }
        rig.store.setData(key, *TranscriptionResult::encodeList(history));
        {
            LogCapture out;
            rig.keeper = rig.makeKeeper();
            QVERIFY2(out.text().contains("The stored history has 120 entries: keeping the newest "
                                         "100")
                    && out.text().contains("The whole stored history is kept at "),
                qPrintable(out.text()));
        }
        QCOMPARE(rig.keeper->entries().size(), 100);
        QCOMPARE(rig.keeper->entries().first().text, first);
        QCOMPARE(rig.keeper->entries().last().text, last);
        QCOMPARE(copiesOfTheWhole(rig.store).size(), 1);
        // Stored shortened at once: the next start does not read the long record again.
        rig.store.waitForWrites();
        QCOMPARE(rig.storedHistory().size(), 100);
        QCOMPARE(rig.storedHistory().first().toObject().value("text").toString(), first);
        TranscriptionResult newest;
        newest.id = QUuid::createUuid();
        newest.text = "newest";
        newest.timestamp = 900000000.0;
        newest.audioFileURL = QUrl::fromLocalFile(rig.dir.path() + "/Recordings/newest.wav");
        rig.keeper->add(newest);
        QCOMPARE(rig.keeper->entries().size(), 100);
        QCOMPARE(rig.keeper->entries().first().text, QString("newest"));
        QCOMPARE(rig.storedHistory().size(), 100);
        // The entry's recording survives a restart.
        rig.keeper = rig.makeKeeper();
        QCOMPARE(rig.keeper->entries().first().audioFileURL, newest.audioFileURL);
    }

    // A long record is read off the main thread: the keeper (and so the tray) is up before the
    // record could even be read. A dictation added meanwhile stays, nothing is saved over the
    // record before it has arrived, and the views hear when it does.
    void arrivesAfterStart()
    {
        KeeperRig rig;
        const QJsonArray whole = *TranscriptionResult::toJsonList(entries(150, "stored"));
        QVERIFY(rig.store.setJson(key, whole));
        // A write of the record still on its way: nothing can read the record until it is done.
        QSemaphore gate;
        auto release = qScopeGuard([&] { gate.release(); });
        rig.store.setJsonLater(key, [&]() -> std::optional<QJsonValue> {
            gate.acquire();
            return QJsonValue(whole);
        });
        rig.keeper = rig.buildKeeper();
        QVERIFY(!rig.keeper->isLoaded());
        QVERIFY(rig.keeper->entries().isEmpty());
        QSignalSpy changed(rig.keeper.get(), &HistoryKeeper::changed);

        rig.add("said during the load");
        QCOMPARE(rig.keeper->entries().size(), 1);
        QVERIFY(!rig.keeper->save());

        release.dismiss();
        gate.release();
        QTRY_VERIFY(rig.keeper->isLoaded());
        QCOMPARE(changed.size(), 2);
        const auto& loaded = rig.keeper->entries();
        QCOMPARE(loaded.size(), 100);
        QCOMPARE(loaded.first().text, QString("said during the load"));
        QCOMPARE(loaded.at(1).text, QString("stored 0"));
        QCOMPARE(loaded.last().text, QString("stored 98"));
        rig.store.waitForWrites();
        const QJsonArray stored = rig.storedHistory();
        QCOMPARE(stored.size(), 100);
        QCOMPARE(stored.first().toObject().value("text").toString(), loaded.first().text);
        const QStringList aside = copiesOfTheWhole(rig.store);
        QCOMPARE(aside.size(), 1);
        QFile copy(rig.store.folder() + "/" + aside.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(
            QJsonDocument::fromJson(copy.readAll()).object().value("value").toArray().size(), 150);
    }

    void unreadableHistoryIsKeptAside()
    {
        KeeperRig rig;
        rig.store.setData(key, R"([{"id":"x"}])");
        rig.keeper = rig.makeKeeper();
        QVERIFY(rig.keeper->entries().isEmpty());
        QCOMPARE(
            QDir(rig.store.folder()).entryList({ "transcriptionHistory.corrupt-*" }).size(), 1);
    }

    // While a long history is held (its copy did not fit), another writer replaces the stored
    // record (a second instance, the user's editor). The retry must not copy that one aside in
    // place of the record the app read: nothing is copied, the key stays held, and the new
    // record is never saved over.
    void aHeldHistoryReplacedMeanwhileIsNotCopiedInItsPlace()
    {
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        KeeperRig rig(disk.path() + "/defaults");
        const QString path = rig.store.pathFor(key);
        QVERIFY(
            rig.store.setData(key, *TranscriptionResult::encodeList(entries(120, "read", 300))));
        disk.fill(32 * 1024); // room for small records, not for the copy
        rig.keeper = rig.makeKeeper();
        QCOMPARE(rig.keeper->entries().size(), 100);
        QVERIFY(rig.store.isHeld(key));

        const QByteArray replaced = *TranscriptionResult::encodeList(entries(105, "replaced", 300));
        writeFile(path, replaced);
        LogCapture out;
        disk.release();
        rig.clock.advance(30s);
        QTRY_VERIFY2(out.text().contains("could not be copied aside (it changed while it was "
                                         "being read)"),
            qPrintable(out.text()));
        QVERIFY(rig.store.isHeld(key));
        rig.add();
        rig.store.waitForWrites();
        QCOMPARE(fileBytes(path), replaced);
        QCOMPARE(copiesOfTheWhole(rig.store), QStringList());
    }

    // Clearing removed the stored key only: the whole earlier record kept aside
    // ("transcriptionHistory.full-<time>", a damaged one's ".corrupt-") stayed in the folder,
    // and a record held for want of room stayed stored. A clear now deletes the history and
    // every copy of it, and nothing else.
    void clearDeletesTheHistoryAndItsCopies_data()
    {
        QTest::addColumn<bool>("roomForTheCopy");
        QTest::newRow("its copy made at start") << true;
        QTest::newRow("held: no room for its copy") << false;
    }
    void clearDeletesTheHistoryAndItsCopies()
    {
        QFETCH(bool, roomForTheCopy);
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        KeeperRig rig(disk.path() + "/defaults");
        QVERIFY(rig.store.setData(key, longHistory()));
        const QString folder = rig.store.folder();
        writeFile(folder + "/transcriptionHistory.full-20250101T000000.000Z", "[\"older\"]");
        writeFile(folder + "/transcriptionHistory.corrupt-20250102T000000.000Z", "{damaged");
        // Other records' copies, and a name that only starts like the history's.
        writeFile(folder + "/userSettings.corrupt-20250103T000000.000Z", "{kept");
        writeFile(folder + "/transcriptionHistoryArchive.full-20250104T000000.000Z", "kept");
        QStringList others = QDir(folder).entryList(QDir::Files);
        for (const QString& name : historyFiles(rig.store))
            others.removeAll(name);
        if (!roomForTheCopy) disk.fill(32 * 1024);

        rig.keeper = rig.makeKeeper();
        QSignalSpy held(rig.keeper.get(), &HistoryKeeper::held);
        QCOMPARE(rig.store.isHeld(key), !roomForTheCopy);
        QCOMPARE(historyFiles(rig.store).size(), roomForTheCopy ? 4 : 3);
        rig.add();
        // A held record's copy is being tried again since the add: the clear follows its answer.
        rig.keeper->clear();
        QTRY_COMPARE(historyFiles(rig.store), QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::Files), others);
        QVERIFY(!rig.store.isHeld(key));

        // What is added next is stored on its own, and the hold is not told again.
        const qsizetype told = held.size();
        rig.add();
        rig.store.waitForWrites();
        QCOMPARE(rig.storedHistory().size(), 1);
        QCOMPARE(historyFiles(rig.store), QStringList { "transcriptionHistory.json" });
        QCOMPARE(held.size(), told);
    }

    // A clear while the held record's copy is being tried again: the clear went at once, the
    // copy was made of a record no longer there (or found none), and the history stayed held
    // for the rest of the run, every later dictation refused. The clear waits for that try.
    void clearDuringTheCopysRetry()
    {
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        KeeperRig rig(disk.path() + "/defaults");
        QVERIFY(rig.store.setData(key, longHistory()));
        disk.fill(32 * 1024);
        rig.keeper = rig.makeKeeper();
        QVERIFY(rig.store.isHeld(key));
        disk.release();
        {
            // The retry starts and waits for a worker: the clear comes while it is under way.
            BusyPool busy;
            rig.clock.advance(30s);
            rig.keeper->clear();
        }
        // The try has answered.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QTRY_COMPARE(historyFiles(rig.store), QStringList());
        QVERIFY(!rig.store.isHeld(key));
        const TranscriptionResult next = rig.add();
        rig.store.waitForWrites();
        QCOMPARE(rig.storedHistory().size(), 1);
        QCOMPARE(rig.storedHistory().first().toObject().value("id").toString(), idText(next));
        QCOMPARE(historyFiles(rig.store), QStringList { "transcriptionHistory.json" });
    }

    // A save of the history still queued on the store's writer when the user clears: the
    // clear that does not wait for it is undone by it, and the cleared history comes back at
    // the next start.
    void clearWaitsForAQueuedSave()
    {
        KeeperRig rig;
        QVERIFY(rig.store.setData(key, *TranscriptionResult::encodeList(entries(3, "stored"))));
        rig.keeper = rig.makeKeeper();
        QSemaphore gate;
        rig.store.setJsonLater("writerBusy", [&]() -> std::optional<QJsonValue> {
            gate.acquire();
            return QJsonValue(QJsonObject {});
        });
        rig.add(); // its save waits behind the busy writer
        std::thread later([&] {
            std::this_thread::sleep_for(200ms);
            gate.release();
        });
        rig.keeper->clear();
        later.join();
        rig.store.waitForWrites();
        QVERIFY(!rig.store.contains(key));
        rig.keeper = rig.makeKeeper();
        QVERIFY(rig.keeper->entries().isEmpty());
    }

    // A copy aside that cannot be deleted at a clear: the clear kept failing on it at every
    // save, and no dictation of the run was stored any more. Now the record goes, the new
    // history is stored, the copy left is reported and deleted at a later save once it can be.
    void aCopyThatCannotBeDeletedDoesNotStopTheSaves()
    {
        KeeperRig rig;
        QVERIFY(rig.store.setData(key, *TranscriptionResult::encodeList(entries(3, "stored"))));
        const QString copy = rig.store.folder() + "/transcriptionHistory.full-20250101T000000.000Z";
        writeFile(copy, "[\"older\"]");
        Undeletable stuck(copy);
        QVERIFY2(stuck.isBound(), "binding a file over the copy needs root");
        rig.keeper = rig.makeKeeper();
        QSignalSpy failed(&rig.store, &platform::UserDefaults::writeFailed);
        QSignalSpy left(rig.keeper.get(), &HistoryKeeper::copiesLeft);
        LogCapture out;

        rig.keeper->clear();
        QVERIFY(!rig.store.contains(key));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().first().toStringList(), QStringList { copy });
        QVERIFY2(failed.first().at(1).toString().contains("transcriptionHistory.full-20250101T"),
            qPrintable(failed.first().at(1).toString()));
        const TranscriptionResult first = rig.add();
        rig.store.waitForWrites();
        QCOMPARE(rig.storedHistory().size(), 1);
        QCOMPARE(rig.storedHistory().first().toObject().value("id").toString(), idText(first));
        QVERIFY(QFile::exists(copy));

        // Deletable again: the next save takes it with it.
        stuck.release();
        rig.add();
        rig.store.waitForWrites();
        QCOMPARE(rig.storedHistory().size(), 2);
        QCOMPARE(historyFiles(rig.store), QStringList { "transcriptionHistory.json" });
    }

    // A held record, and the user frees room for its copy but not for the save after it, then
    // quits: the copy took the room, the save failed unseen, and the run's dictations were lost
    // with no log line. Now the quit says so, leaves the record whole and keeps the new
    // entries in a small record of their own, which the next start puts in front.
    void aQuitWhoseSaveDoesNotFitKeepsTheNewEntries()
    {
        TinyDisk disk(256 * 1024);
        KeeperRig rig(disk.path() + "/defaults");
        const QString path = rig.store.pathFor(key);
        QByteArray whole;
        QStringList dictated;
        holdWithDictations(disk, rig, whole, dictated);
        if (QTest::currentTestFailed()) return;

        disk.release();
        disk.fill(whole.size() + 12 * 1024); // the copy fits, the shortened record after it not
        {
            LogCapture out;
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
            rig.store.waitForWrites();
            QVERIFY2(out.text().contains("[UserDefaults] Cannot write transcriptionHistory")
                    && out.text().contains("The history could not be stored before quitting: 3 "
                                           "new entries are kept for the next start"),
                qPrintable(out.text()));
        }
        QCOMPARE(fileBytes(path), whole);

        rig.keeper.reset();
        disk.release();
        rig.keeper = rig.makeKeeper();
        QStringList shown;
        for (int i = 0; i < 3; ++i)
            shown.append(idText(rig.keeper->entries().at(i)));
        QCOMPARE(shown, dictated);
        QCOMPARE(rig.keeper->entries().size(), 100);
        rig.store.waitForWrites();
        QCoreApplication::processEvents(); // the save's report
        const QJsonArray stored = rig.storedHistory();
        QCOMPARE(stored.size(), 100);
        QCOMPARE(stored.first().toObject().value("id").toString(), dictated.first());
        QVERIFY(!rig.store.contains(HistoryKeeper::addedKey));
    }

    // A quit while a long record is read: the quit waited for the whole read and its copy aside
    // (seconds). The read is dropped now, the record stays as it was, and a dictation made
    // meanwhile is kept for the next start, which shows it in front of the stored entries.
    void aQuitDuringTheReadDropsItAndKeepsWhatWasDictated()
    {
        KeeperRig rig;
        const QList<TranscriptionResult> stored = entries(10000, "stored");
        QVERIFY(rig.store.setData(key, *TranscriptionResult::encodeList(stored)));
        const QByteArray original = fileBytes(rig.store.pathFor(key));
        TranscriptionResult dictated;
        {
            // The read waits for a worker until the quit.
            BusyPool busy;
            rig.keeper = rig.buildKeeper();
            dictated = rig.add("said during the read");
            LogCapture out;
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
            QVERIFY2(out.text().contains("The stored history's read was dropped at quit"),
                qPrintable(out.text()));
        }
        rig.store.waitForWrites();
        QCOMPARE(fileBytes(rig.store.pathFor(key)), original);
        QCOMPARE(copiesOfTheWhole(rig.store), QStringList());
        QVERIFY(rig.store.contains(HistoryKeeper::addedKey));

        rig.keeper.reset();
        rig.keeper = rig.makeKeeper();
        QCOMPARE(rig.keeper->entries().size(), 100);
        QCOMPARE(rig.keeper->entries().first().id, dictated.id);
        QCOMPARE(rig.keeper->entries().at(1).text, QString("stored 0"));
        rig.store.waitForWrites();
        QCoreApplication::processEvents();
        QCOMPARE(rig.storedHistory().size(), 100);
        QCOMPARE(rig.storedHistory().first().toObject().value("id").toString(), idText(dictated));
        const QStringList copies = copiesOfTheWhole(rig.store);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(rig.store.folder() + "/" + copies.first()), original);
        QVERIFY(!rig.store.contains(HistoryKeeper::addedKey));
    }

    // A long record held on a full disk; the user frees space and quits before the next try
    // at its copy, or while that try runs (its answer, queued to the main thread, was dropped):
    // the run's dictations were in no file. The quit now waits for the answer or tries once
    // more, then saves.
    void heldHistoryIsSavedAtQuit_data()
    {
        QTest::addColumn<bool>("retryRuns");
        QTest::newRow("quit before the retry") << false;
        QTest::newRow("quit while the retry runs") << true;
    }
    void heldHistoryIsSavedAtQuit()
    {
        QFETCH(bool, retryRuns);
        TinyDisk disk(256 * 1024);
        KeeperRig rig(disk.path() + "/defaults");
        const QString path = rig.store.pathFor(key);
        QByteArray whole;
        QStringList dictated;
        holdWithDictations(disk, rig, whole, dictated);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(fileBytes(path), whole);

        disk.release();
        QTimer::singleShot(0, [&] {
            // The copy is made on the worker; its answer comes after the loop has ended.
            if (retryRuns) rig.clock.advance(30s);
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        rig.store.waitForWrites();

        const QStringList copies = copiesOfTheWhole(rig.store);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(rig.store.folder() + "/" + copies.first()), whole);
        const QJsonArray stored = rig.storedHistory();
        QCOMPARE(stored.size(), 100);
        QStringList newest;
        for (int i = 0; i < 3; ++i)
            newest.append(stored.at(i).toObject().value("id").toString());
        QCOMPARE(newest, dictated);
    }

    // A save of the history failed on a full disk, and the store's own retry saved it once
    // there was room (30 s later, or at the quit): the keeper still took the history for
    // unsaved, put the dictation in the added record at quit and logged that the history
    // could not be stored. What the store has saved counts as saved; what it still could not
    // save is kept for the next start, as before.
    void aSaveTheStoreRetriedCountsAsSaved_data()
    {
        QTest::addColumn<bool>("roomForTheRetry");
        QTest::addColumn<bool>("roomAtQuit");
        QTest::newRow("room again for the store's retry 30 s later") << true << true;
        QTest::newRow("room again for the quit's retry") << false << true;
        QTest::newRow("no room at quit: kept for the next start") << false << false;
    }
    void aSaveTheStoreRetriedCountsAsSaved()
    {
        QFETCH(bool, roomForTheRetry);
        QFETCH(bool, roomAtQuit);
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        KeeperRig rig(disk.path() + "/defaults");
        const QString path = rig.store.pathFor(key);
        const QList<TranscriptionResult> stored = entries(90, "stored", 300);
        QVERIFY(rig.store.setData(key, *TranscriptionResult::encodeList(stored)));
        const QByteArray before = fileBytes(path);
        rig.keeper = rig.makeKeeper();
        // Room for a small record (the added one), not for the history.
        disk.fill(8 * 1024);
        QSignalSpy failed(&rig.store, &platform::UserDefaults::writeFailed);
        const TranscriptionResult dictated = rig.add();
        rig.store.waitForWrites();
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(rig.store.isUnsaved(key));

        LogCapture out;
        if (roomForTheRetry) {
            disk.release();
            rig.clock.advance(30s);
            QTRY_VERIFY(!rig.store.isUnsaved(key));
        }
        if (roomAtQuit) disk.release();
        quit();
        rig.store.waitForWrites();
        const QString lines = out.text();
        QCOMPARE(rig.store.contains(HistoryKeeper::addedKey), !roomAtQuit);
        QVERIFY2(lines.contains("The history could not be stored before quitting") != roomAtQuit,
            qPrintable(lines));
        if (roomAtQuit) {
            QCOMPARE(ids(rig.storedHistory()), ids(QList { dictated } + stored));
        } else {
            QVERIFY2(lines.contains("The history could not be stored before quitting: 1 new "
                                    "entries are kept for the next start"),
                qPrintable(lines));
            QCOMPARE(fileBytes(path), before);
        }

        // The next start shows the dictation once, in front of what was stored.
        rig.keeper.reset();
        disk.release();
        QCOMPARE(ids(nextStart(rig.store.folder())), ids(QList { dictated } + stored));
    }

    // A damaged record that cannot be copied aside (no room) holds the history for the run: the
    // store refuses its saves without keeping them for a retry. The quit keeps the run's
    // dictations for the next start, which shows them once the damaged record is kept aside.
    void aDamagedRecordHeldOnAFullDiskKeepsTheRunsDictations()
    {
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        KeeperRig rig(disk.path() + "/defaults");
        const QString path = rig.store.pathFor(key);
        QDir().mkpath(rig.store.folder());
        const QByteArray damaged = "{\"type\":\"data\",\"value\":[" + QByteArray(40 * 1024, 'x');
        writeFile(path, damaged);
        disk.fill(8 * 1024);
        rig.keeper = rig.makeKeeper();
        QVERIFY(rig.store.isHeld(key));
        const TranscriptionResult dictated = rig.add();
        rig.store.waitForWrites();
        QCoreApplication::processEvents();
        QVERIFY(!rig.store.isUnsaved(key)); // refused, not kept for a retry

        LogCapture out;
        quit();
        QVERIFY2(out.text().contains("The history could not be stored before quitting: 1 new "
                                     "entries are kept for the next start"),
            qPrintable(out.text()));
        QCOMPARE(fileBytes(path), damaged);

        rig.keeper.reset();
        disk.release();
        QCOMPARE(ids(nextStart(rig.store.folder())), ids(QList { dictated }));
        QCOMPARE(
            QDir(rig.store.folder()).entryList({ "transcriptionHistory.corrupt-*" }).size(), 1);
    }

    // A clear while the held record's copy was tried again, and a quit before the try had
    // answered: the try, dropped at the quit, never ended, the clear's removal was refused,
    // and the next start showed the cleared entries again. A clear keeps nothing, at whatever
    // moment of the copy and the quit it comes; a dictation after it is kept.
    void aClearKeepsNothing_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("room");
        QTest::addColumn<bool>("dictateAfter");
        struct Moment
        {
            const char* name;
            const char* when;
            bool room;
        };
        const QList<Moment> moments {
            { "held, no try under way", "idle", false },
            { "the try waits for a worker at quit", "queued", false },
            { "the try waits for a worker at quit, room for its copy", "queued", true },
            { "the try failed again, its answer not in at quit", "unanswered", false },
            { "the try made its copy, its answer not in at quit", "unanswered", true },
            { "the try failed again and answered", "answered", false },
            { "the try made its copy and answered", "answered", true },
            { "cleared while the record is read, quit before it arrived", "reading", true },
        };
        for (const Moment& moment : moments) {
            for (const bool dictateAfter : { false, true })
                QTest::addRow("%s%s", moment.name, dictateAfter ? ", a dictation after it" : "")
                    << QString(moment.when) << moment.room << dictateAfter;
        }
    }
    void aClearKeepsNothing()
    {
        QFETCH(QString, when);
        QFETCH(bool, room);
        QFETCH(bool, dictateAfter);
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        KeeperRig rig(disk.path() + "/defaults");
        QVERIFY(rig.store.setData(key, longHistory()));
        QList<TranscriptionResult> after;
        const auto clearAndDictate = [&] {
            rig.keeper->clear();
            if (dictateAfter) after.append(rig.add("said after the clear"));
        };
        if (when == "reading") {
            // The read waits for a worker; the quit drops it.
            BusyPool busy;
            rig.keeper = rig.buildKeeper();
            clearAndDictate();
            quit();
        } else {
            disk.fill(32 * 1024); // no room for the copy aside: the record is held
            rig.keeper = rig.makeKeeper();
            QVERIFY(rig.store.isHeld(key));
            if (room) disk.release();
            auto busy = std::make_unique<BusyPool>();
            // The try starts and waits for a worker.
            if (when != "idle") rig.clock.advance(30s);
            clearAndDictate();
            if (when == "answered") {
                busy.reset();
                QThreadPool::globalInstance()->waitForDone();
                QCoreApplication::processEvents();
            }
            // Queued: the quit's wait for the try runs it, and it ends at once. Unanswered:
            // it has ended, but its answer is still queued when the loop ends.
            quit([&] {
                if (when != "unanswered") return;
                busy->release();
                QThreadPool::globalInstance()->waitForDone();
            });
        }
        rig.store.waitForWrites();
        const QStringList files = historyFiles(rig.store);
        const bool addedKept = rig.store.contains(HistoryKeeper::addedKey);

        rig.keeper.reset();
        disk.release();
        QCOMPARE(ids(nextStart(rig.store.folder())), ids(after));
        // Neither the record nor a copy of it stayed; what was dictated after it is stored.
        QCOMPARE(files, dictateAfter ? QStringList { "transcriptionHistory.json" } : QStringList());
        QVERIFY(!addedKept);
    }

    // The last quit kept a dictation in the added record, and the store saved the history
    // with it afterwards: it is in both. It shows once; deleted while the record is read, it
    // stays deleted (the record's copy of it came back and was saved again).
    void anEntryKeptAtTheLastQuit_data()
    {
        QTest::addColumn<bool>("alsoStored");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("also stored: shown once") << true << false;
        QTest::newRow("also stored, deleted while the record is read") << true << true;
        QTest::newRow("only kept, deleted while the record is read") << false << true;
    }
    void anEntryKeptAtTheLastQuit()
    {
        QFETCH(bool, alsoStored);
        QFETCH(bool, deleted);
        KeeperRig rig;
        const QList<TranscriptionResult> kept = entries(1, "kept");
        const QList<TranscriptionResult> stored = entries(3, "stored");
        QVERIFY(rig.store.setData(
            key, *TranscriptionResult::encodeList(alsoStored ? kept + stored : stored)));
        QVERIFY(rig.store.setData(HistoryKeeper::addedKey, *TranscriptionResult::encodeList(kept)));
        {
            // The record is read once a worker is free: the delete comes before it arrives.
            BusyPool busy;
            rig.keeper = rig.buildKeeper();
            QCOMPARE(ids(rig.keeper->entries()), ids(kept));
            if (deleted) rig.keeper->remove(kept.first().id);
        }
        QTRY_VERIFY(rig.keeper->isLoaded());
        const QStringList expected = ids(deleted ? stored : kept + stored);
        QCOMPARE(ids(rig.keeper->entries()), expected);
        rig.store.waitForWrites();
        QCoreApplication::processEvents(); // the save's report: the added record goes
        QCOMPARE(ids(rig.storedHistory()), expected);
        QVERIFY(!rig.store.contains(HistoryKeeper::addedKey));

        rig.keeper.reset();
        QCOMPARE(ids(nextStart(rig.store.folder())), expected);
    }
};

QTEST_GUILESS_MAIN(TestHistoryKeeper)
#include "tst_historykeeper.moc"
