#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/GlobalShortcuts.h"
#include "platform/KeyCombination.h"
#include "support/CreatedFiles.h"
#include "support/DictationRig.h"
#include "support/LogCapture.h"
#include "support/TinyDisk.h"
#include "support/Undeletable.h"

using namespace std::chrono_literals;

// Every store of the application under faults: a stored value of the wrong kind, a copy aside
// that fails, a full disk during each kind of save. All through the real services on one
// user-defaults folder.
namespace {

using Action = std::function<void(DictationRig&)>;

// The stored file of each store's record, by key.
QStringList recordKeys()
{
    return { UserSettings::storageKey, TranscriptionViewModel::historyKey,
        StatisticsService::statsKey,
        platform::GlobalShortcuts::storageKey(HotkeyService::pushToTalk),
        DictionaryService::storageKey, QuickPhrasesService::storageKey };
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> snapshot(platform::UserDefaults& store)
{
    // The history is written on the store's writer thread; read the files once it is done.
    store.waitForWrites();
    QMap<QString, QByteArray> files;
    for (const QString& key : recordKeys())
        files.insert(key, fileBytes(store.pathFor(key)));
    return files;
}

QStringList copiesAside(platform::UserDefaults& store, const QString& key)
{
    const QString name = QFileInfo(store.pathFor(key)).completeBaseName();
    return QDir(store.folder()).entryList({ name + ".corrupt-*" }, QDir::Files);
}

// Files created in the store's folder other than records and their temporaries: copies aside,
// finished or started.
QStringList copyAttempts(CreatedFiles& created)
{
    static const QRegularExpression record(
        QStringLiteral("^[A-Za-z0-9_%-]+\\.json(\\.[A-Za-z0-9]{6})?$"));
    QStringList others;
    for (const QString& name : created.names())
        if (!record.match(name).hasMatch()) others.append(name);
    return others;
}

// A record longer than the history keeps: 120 entries of 300 characters.
QByteArray longHistory()
{
    QList<TranscriptionResult> history;
    for (int i = 0; i < 120; ++i) {
        TranscriptionResult entry;
        entry.id = QUuid::createUuid();
        entry.text = QString("entry %1 ").arg(i) + QString(300, u'w');
        entry.timestamp = 800000000.0 - i * 60;
        history.append(entry);
    }
    return *TranscriptionResult::encodeList(history);
}

// A whole dictation, delivered: recording, history, statistics.
void dictateAndDeliver(DictationRig& r)
{
    if (!r.vm->isReady()) r.loadModel();
    r.dictate();
    QTRY_VERIFY2(r.vm->state().isCompleted(), qPrintable(r.vm->state().description()));
    r.advanceUntil([&] { return r.vm->state().isIdle(); });
}

// Every failure so far has reached the notice, and the notice that gathers it has been told.
void settleNotices(DictationRig& r)
{
    r.store.waitForWrites();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(!r.saveFailures.isGathering(), 60000);
}

// How many notices name each record ("Your settings", "The recording"...).
QMap<QString, int> namedRecords(const DictationRig& r)
{
    static const QRegularExpression subject(
        QStringLiteral("(?:^|\\. )([^.]+?) could not be saved"));
    static const QRegularExpression separator(QStringLiteral(", | and "));
    QMap<QString, int> named;
    for (const auto& posted : r.notificationCenter.posted) {
        if (posted.title != SaveFailureNotice::title) continue;
        for (auto it = subject.globalMatch(posted.body); it.hasNext();) {
            for (QString record : it.next().captured(1).split(separator)) {
                record[0] = record.at(0).toUpper();
                ++named[record];
            }
        }
    }
    return named;
}

} // namespace

Q_DECLARE_METATYPE(Action)

class TestStoreFaults : public QObject
{
    Q_OBJECT
    QTemporaryDir m_state;

    // Each store, the value of the wrong kind stored where its record belongs, and what makes
    // the store write its record (nothing when starting does).
    static void storesTable()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("asNumber");
        QTest::addColumn<Action>("write");
        QTest::newRow("settings") << UserSettings::storageKey << false
                                  << Action([](DictationRig& r) {
                                         r.settings.setRecordingMode(RecordingMode::pushToTalk);
                                     });
        QTest::newRow("history") << TranscriptionViewModel::historyKey << false
                                 << Action(dictateAndDeliver);
        QTest::newRow("statistics")
            << StatisticsService::statsKey << false << Action([](DictationRig&) {});
        QTest::newRow("shortcut record")
            << platform::GlobalShortcuts::storageKey(HotkeyService::pushToTalk) << true
            << Action([](DictationRig&) {});
        QTest::newRow("vocabulary")
            << DictionaryService::storageKey << true << Action([](DictationRig& r) {
                   r.dictionary.addWord("Quillmar", std::nullopt, WordCategory::brand);
               });
        QTest::newRow("text shortcuts")
            << QuickPhrasesService::storageKey << false << Action([](DictationRig&) {});
    }

private slots:
    void initTestCase() { qputenv("XDG_STATE_HOME", m_state.path().toUtf8()); }

    // The settings, history, statistics and shortcut records were overwritten without a copy
    // when they held a value of another kind.
    void wrongKindIsKeptAside_data() { storesTable(); }
    void wrongKindIsKeptAside()
    {
        QFETCH(QString, key);
        QFETCH(bool, asNumber);
        QFETCH(Action, write);
        QByteArray original;
        DictationRig rig({ {}, {}, [&](platform::UserDefaults& store) {
                              QVERIFY(asNumber ? store.setNumber(key, 49)
                                               : store.setString(key, "an older kind of record"));
                              original = fileBytes(store.pathFor(key));
                          } });
        write(rig);
        rig.store.waitForWrites(); // the stores write on the store's writer thread
        const QStringList aside = copiesAside(rig.store, key);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileBytes(rig.store.folder() + "/" + aside.first()), original);
        // The store has written its own record over it.
        QVERIFY(fileBytes(rig.store.pathFor(key)) != original);
        QVERIFY(!rig.store.isHeld(key));
    }

    // Statistics went on to overwrite the record when its copy aside failed. Here the disk has
    // room for the stores' small records but not for a copy of the large unreadable value.
    void failedCopyAsideStopsTheOverwrite_data() { storesTable(); }
    void failedCopyAsideStopsTheOverwrite()
    {
        QFETCH(QString, key);
        QFETCH(Action, write);
        TinyDisk disk(128 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        QByteArray original;
        std::unique_ptr<CreatedFiles> created;
        LogCapture log;
        DictationRig rig({ disk.path() + "/defaults", {}, [&](platform::UserDefaults& store) {
                              QVERIFY(store.setString(key, QString(40000, u'x')));
                              original = fileBytes(store.pathFor(key));
                              disk.fill(32 * 1024);
                              created = std::make_unique<CreatedFiles>(store.folder());
                          } });
        QVERIFY(created->isWatching());
        write(rig);
        rig.store.waitForWrites();
        QVERIFY(rig.store.isHeld(key));
        QCOMPARE(fileBytes(rig.store.pathFor(key)), original);
        QCOMPARE(copiesAside(rig.store, key).size(), 0);
        // A copy that cannot fit is not even started: written until the disk is full, it would
        // make the saves of other records running meanwhile fail as well.
        QCOMPARE(copyAttempts(*created), QStringList());
        // Qt writes a copy into an unnamed file first, which no name shows: the log says the
        // copy was not tried.
        QVERIFY2(log.text().contains("[UserDefaults] No room to copy " + key + " aside"),
            qPrintable(log.text()));
        // A refused write is a failed save: the user hears of it (the history's store reports
        // from its writer thread).
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.notificationTitles(), QStringList { SaveFailureNotice::title }, 30000);
    }

    // A history longer than the app keeps is stored shortened only once its whole copy exists.
    // With no room for that copy at start, the run kept none of its dictations, and the user
    // was never told when another save had failed first (the one notice went to that).
    // Now the held history has its own notice, its copy is not even started while it cannot
    // fit, and once there is room the copy is made and the run's dictations are saved.
    void longHistoryStaysWholeWhenItsCopyFails()
    {
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        DictationRig rig({ disk.path() + "/defaults", {}, {} });
        QVERIFY(rig.store.setData(TranscriptionViewModel::historyKey, longHistory()));
        const QByteArray whole = fileBytes(rig.store.pathFor(TranscriptionViewModel::historyKey));
        disk.fill(32 * 1024); // room for small records, not for the copy
        CreatedFiles created(rig.store.folder());
        QVERIFY(created.isWatching());
        // Another save fails first: its notice must not stand for the history's.
        rig.settings.setWritingStyle(WritingStyle::formal);
        disk.fill();
        QVERIFY(!rig.settings.save());
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.notificationTitles(), QStringList { SaveFailureNotice::title }, 30000);
        disk.release();
        disk.fill(32 * 1024);

        rig.vm = rig.makeViewModel();
        QCOMPARE(rig.vm->transcriptionHistory().size(), 100);
        QVERIFY(rig.store.isHeld(TranscriptionViewModel::historyKey));
        QCOMPARE(rig.notificationTitles(),
            (QStringList { SaveFailureNotice::title, SaveFailureNotice::historyTitle }));
        const QString body = rig.notificationCenter.posted.last().body;
        static const QRegularExpression heldNotice(
            "^Your long history could not be backed up: there is not enough free disk space for "
            "its copy \\([^()]+ free, [^()]+ needed\\)\\. New dictations are not saved until it "
            "is; free some disk space and they will be saved within a minute\\.$");
        QVERIFY2(heldNotice.match(body).hasMatch(), qPrintable(body));
        QCOMPARE(copiesAside(rig.store, TranscriptionViewModel::historyKey), QStringList());
        QCOMPARE(copyAttempts(created), QStringList());

        // Dictations while it is held are not saved over the record...
        dictateAndDeliver(rig);
        const qsizetype told = rig.notificationCenter.posted.size();
        QCOMPARE(rig.vm->transcriptionHistory().size(), 100);
        QVERIFY(!rig.vm->saveHistory());
        rig.store.waitForWrites();
        QCOMPARE(fileBytes(rig.store.pathFor(TranscriptionViewModel::historyKey)), whole);
        const QString dictated
            = rig.vm->transcriptionHistory().first().id.toString(QUuid::WithoutBraces).toUpper();

        // ...and are, once the disk has room again: the whole record is copied first.
        // A copy tried every 30 s: one that measured the disk just before the release still
        // fails, and the next one finds the room, within the minute the notice promises.
        disk.release();
        for (int tries = 0; tries < 2 && rig.store.isHeld(TranscriptionViewModel::historyKey);
             ++tries) {
            rig.clock.advance(30s);
            (void)QTest::qWaitFor(
                [&] { return !rig.store.isHeld(TranscriptionViewModel::historyKey); }, 10000);
        }
        QVERIFY(!rig.store.isHeld(TranscriptionViewModel::historyKey));
        rig.store.waitForWrites();
        const QStringList copies
            = QDir(rig.store.folder()).entryList({ "transcriptionHistory.full-*" }, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(rig.store.folder() + "/" + copies.first()), whole);
        QTRY_COMPARE(rig.storedHistory().size(), 100);
        QCOMPARE(rig.storedHistory().first().toObject().value("id").toString(), dictated);
        QVERIFY(!rig.notificationTitles().mid(told).contains(SaveFailureNotice::historyTitle));
    }

    // A full disk during each kind of save: no record is lost, the caller learns of it and
    // the user is told once.
    void fullDiskDuringEachSave_data()
    {
        // The notice names what could not be saved ("Your changes" was all it said).
        QTest::addColumn<Action>("save");
        QTest::addColumn<QString>("told");
        QTest::newRow("settings change") << Action([](DictationRig& r) {
            r.settings.setRecordingMode(RecordingMode::pushToTalk);
            QVERIFY(!r.settings.save());
        }) << "Your settings could not be saved";
        QTest::newRow("dictation: recording, history, statistics") << Action([](DictationRig& r) {
            dictateAndDeliver(r);
            QVERIFY(r.clipboard.text().startsWith("Hello world")); // the text still arrives
            QVERIFY(!r.vm->transcriptionHistory().first().audioFileURL);
            QVERIFY(!r.vm->saveHistory());
        }) << "Your history, your statistics and the recording could not be saved";
        QTest::newRow("statistics")
            << Action([](DictationRig& r) { r.statistics.record("one two three", 1.5); })
            << "Your statistics could not be saved";
        QTest::newRow("shortcut change") << Action([](DictationRig& r) {
            r.shortcuts.setCombination(
                platform::KeyCombination { 49,
                    platform::KeyCombination::controlKey | platform::KeyCombination::optionKey },
                HotkeyService::pushToTalk);
        }) << "Your keyboard shortcut could not be saved";
        QTest::newRow("vocabulary change") << Action([](DictationRig& r) {
            r.dictionary.addWord("Quillmar", std::nullopt, WordCategory::brand);
            QVERIFY(!r.dictionary.save());
        }) << "Your vocabulary could not be saved";
        QTest::newRow("text shortcut change") << Action([](DictationRig& r) {
            r.phrases.addPhrase("qm", "Quillmar", std::nullopt);
            QVERIFY(!r.phrases.save());
        }) << "Your text shortcuts could not be saved";
        QTest::newRow("start-up") << Action([](DictationRig& r) {
            DictationRig again({ r.store.folder(), r.recordingsFolder(), {} });
            QCOMPARE(again.settings.recordingMode(), RecordingMode::toggle);
            QCOMPARE(again.vm->transcriptionHistory().size(), 1);
            QCOMPARE(again.statistics.totalTranscriptions(), 1);
            QCOMPARE(again.dictionary.words().size(), 1);
        }) << QString();
    }
    void fullDiskDuringEachSave()
    {
        QFETCH(Action, save);
        QFETCH(QString, told);
        TinyDisk disk(512 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        DictationRig rig({ disk.path() + "/defaults", disk.path() + "/Recordings", {} });
        // Something worth keeping in every store.
        rig.settings.setWritingStyle(WritingStyle::formal);
        dictateAndDeliver(rig);
        rig.dictionary.addWord("Kubernetes", std::nullopt, WordCategory::technical);
        const QMap<QString, QByteArray> before = snapshot(rig.store);
        for (auto it = before.begin(); it != before.end(); ++it)
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        rig.notificationCenter.posted.clear();

        disk.fill();
        save(rig);
        QCOMPARE(snapshot(rig.store), before);
        save(rig); // told once, not per failed save
        QCOMPARE(snapshot(rig.store), before);
        const QDir folder(rig.store.folder());
        QCOMPARE(folder.entryList({ "*.json.*" }, QDir::Files), QStringList());
        if (QTest::currentDataTag() == QByteArray("start-up")) return; // its own rig was told
        // A write on the store's writer thread is reported through the event loop.
        settleNotices(rig);
        QVERIFY(!rig.notificationCenter.posted.isEmpty());
        const QString body = rig.notificationCenter.posted.first().body;
        QVERIFY2(body.startsWith(told + ": No space left on device."), qPrintable(body));
        // Each failing record is named once, however often its save fails.
        settleNotices(rig);
        const QMap<QString, int> named = namedRecords(rig);
        QVERIFY(!named.isEmpty());
        for (auto it = named.begin(); it != named.end(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        for (const QString& title : rig.notificationTitles())
            QCOMPARE(title, SaveFailureNotice::title);
    }

    // A change made on a full disk lived only in memory: nothing saved it again once there was
    // room, and the next start read what was saved before (the setting unticked, the
    // dictation's statistics lost). Now it is saved by the retry 30 s later, or at quit, and
    // the user is told which record waits and what to do.
    void changesOnAFullDiskAreSavedOnceThereIsRoom_data()
    {
        QTest::addColumn<Action>("change");
        QTest::addColumn<Action>("kept"); // on a later start
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<bool>("atQuit");
        const platform::KeyCombination combination { 49,
            platform::KeyCombination::controlKey | platform::KeyCombination::optionKey };
        struct Row
        {
            const char* name;
            Action change;
            Action kept;
            QStringList told;
        };
        const QList<Row> rows {
            { "setting", [](DictationRig& r) { r.settings.setShowProcessingStats(true); },
                [](DictationRig& r) { QVERIFY(r.settings.showProcessingStats()); },
                { "Your settings" } },
            { "dictation", dictateAndDeliver,
                [](DictationRig& r) {
                    QCOMPARE(r.vm->transcriptionHistory().size(), 2);
                    QCOMPARE(r.statistics.totalTranscriptions(), 2);
                },
                { "Your history", "Your statistics" } },
            { "vocabulary word",
                [](DictationRig& r) {
                    r.dictionary.addWord("Quillmar", std::nullopt, WordCategory::brand);
                },
                [](DictationRig& r) { QCOMPARE(r.dictionary.words().size(), 2); },
                { "Your vocabulary" } },
            { "text shortcut",
                [](DictationRig& r) { r.phrases.addPhrase("qm", "Quillmar", std::nullopt); },
                [](DictationRig& r) {
                    QVERIFY(std::any_of(r.phrases.phrases().begin(), r.phrases.phrases().end(),
                        [](const QuickPhrase& p) { return p.trigger == "qm"; }));
                },
                { "Your text shortcuts" } },
            { "keyboard shortcut",
                [combination](DictationRig& r) {
                    r.shortcuts.setCombination(combination, HotkeyService::pushToTalk);
                },
                [combination](DictationRig& r) {
                    QCOMPARE(r.shortcuts.combination(HotkeyService::pushToTalk),
                        std::optional(combination));
                },
                { "Your keyboard shortcut" } },
        };
        for (const Row& row : rows) {
            QTest::addRow("%s, room again before the retry", row.name)
                << row.change << row.kept << row.told << false;
            QTest::addRow("%s, room again, then quit", row.name)
                << row.change << row.kept << row.told << true;
        }
    }
    void changesOnAFullDiskAreSavedOnceThereIsRoom()
    {
        QFETCH(Action, change);
        QFETCH(Action, kept);
        QFETCH(QStringList, told);
        QFETCH(bool, atQuit);
        TinyDisk disk(512 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        DictationRig rig({ disk.path() + "/defaults", {}, {} });
        rig.settings.setWritingStyle(WritingStyle::formal);
        dictateAndDeliver(rig);
        rig.dictionary.addWord("Kubernetes", std::nullopt, WordCategory::technical);
        const QMap<QString, QByteArray> before = snapshot(rig.store);
        QCoreApplication::processEvents();
        rig.notificationCenter.posted.clear();

        disk.fill();
        change(rig);
        QTRY_COMPARE_WITH_TIMEOUT(namedRecords(rig).keys(), told, 30000);
        for (const auto& posted : rig.notificationCenter.posted)
            QVERIFY2(posted.body.endsWith("What was saved before is kept. Free some disk space: "
                                          "the change is saved as soon as there is room.")
                    || posted.body.endsWith("the changes are saved as soon as there is room."),
                qPrintable(posted.body));
        QCOMPARE(snapshot(rig.store), before);

        LogCapture log;
        disk.release();
        if (atQuit) {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        } else {
            rig.clock.advance(30s);
        }
        rig.store.waitForWrites();
        QVERIFY(snapshot(rig.store) != before);
        QTRY_VERIFY2(
            log.text().contains(", which could not be written before"), qPrintable(log.text()));
        DictationRig later({ rig.store.folder(), rig.recordingsFolder(), {} });
        QCOMPARE(later.settings.writingStyle(), WritingStyle::formal);
        kept(later);
        QCOMPARE(namedRecords(rig).keys(), told); // no notice more
    }

    // Each record is told when it starts failing, even while another fails (one notice stood
    // for all until every record was saved: a setting that failed after the statistics was
    // never told); not again while it keeps failing; again if it fails after being saved.
    void eachFailingRecordIsTold()
    {
        TinyDisk disk(512 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        DictationRig rig({ disk.path() + "/defaults", {}, {} });
        const auto settle = [&] { settleNotices(rig); };
        rig.statistics.record("one two three", 1.5);
        settle();
        disk.fill();

        rig.statistics.record("four", 1.0);
        rig.statistics.record("five", 1.0);
        settle();
        QCOMPARE(namedRecords(rig), (QMap<QString, int> { { "Your statistics", 1 } }));
        rig.settings.setShowProcessingStats(true);
        rig.settings.setWritingStyle(WritingStyle::formal);
        settle();
        QCOMPARE(namedRecords(rig),
            (QMap<QString, int> { { "Your statistics", 1 }, { "Your settings", 1 } }));
        rig.clock.advance(30s); // the retries fail too, silently
        settle();
        QCOMPARE(rig.notificationCenter.posted.size(), 2);

        disk.release();
        rig.clock.advance(30s);
        settle();
        QVERIFY(!rig.store.isUnsaved(UserSettings::storageKey));
        QVERIFY(!rig.store.isUnsaved(StatisticsService::statsKey));
        disk.fill();
        rig.settings.setAutoCopyToClipboard(!rig.settings.autoCopyToClipboard());
        settle();
        QCOMPARE(namedRecords(rig),
            (QMap<QString, int> { { "Your statistics", 1 }, { "Your settings", 2 } }));
    }

    // What the user removed after a failed save stays removed: the retry must not bring back
    // the history a clear took away.
    void aHistoryClearedAfterAFailedSaveStaysCleared()
    {
        TinyDisk disk(512 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        DictationRig rig({ disk.path() + "/defaults", {}, {} });
        dictateAndDeliver(rig);
        rig.store.waitForWrites();
        QCOMPARE(rig.storedHistory().size(), 1);
        disk.fill();
        dictateAndDeliver(rig);
        rig.store.waitForWrites();
        QVERIFY(rig.store.isUnsaved(TranscriptionViewModel::historyKey));
        rig.vm->clearHistory();
        rig.store.waitForWrites();
        QVERIFY(!QFile::exists(rig.store.pathFor(TranscriptionViewModel::historyKey)));

        disk.release();
        rig.clock.advance(30s);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        rig.store.waitForWrites();
        QVERIFY(!QFile::exists(rig.store.pathFor(TranscriptionViewModel::historyKey)));
        DictationRig later({ rig.store.folder(), rig.recordingsFolder(), {} });
        QCOMPARE(later.vm->transcriptionHistory().size(), 0);
    }

    // Adding a word, a text shortcut, changing a setting or counting a dictation wrote the
    // whole record on the calling (main) thread. The writes go to the store's writer thread:
    // while it is busy the change returns at once and nothing is on disk yet; afterwards the
    // record holds the last change, and each write was reported.
    void savesLeaveTheMainThread_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Action>("change");
        QTest::addColumn<QString>("last");
        QTest::newRow("vocabulary") << DictionaryService::storageKey << Action([](DictationRig& r) {
            for (int i = 0; i < 20; ++i)
                r.dictionary.addWord(
                    QString("word%1").arg(i), std::nullopt, WordCategory::technical);
        }) << "word19";
        QTest::newRow("text shortcuts")
            << QuickPhrasesService::storageKey << Action([](DictationRig& r) {
                   for (int i = 0; i < 20; ++i)
                       r.phrases.addPhrase(
                           QString("t%1").arg(i), QString("expansion%1").arg(i), std::nullopt);
               })
            << "expansion19";
        QTest::newRow("settings") << UserSettings::storageKey << Action([](DictationRig& r) {
            r.settings.setRecordingMode(RecordingMode::pushToTalk);
            r.settings.setWritingStyle(WritingStyle::formal);
        }) << R"("writingStyle":"Formal")";
        QTest::newRow("statistics") << StatisticsService::statsKey << Action([](DictationRig& r) {
            for (int i = 0; i < 5; ++i)
                r.statistics.record("one two three", 1.5);
        }) << R"("totalWords":15)";
    }
    void savesLeaveTheMainThread()
    {
        QFETCH(QString, key);
        QFETCH(Action, change);
        QFETCH(QString, last);
        DictationRig rig;
        rig.store.waitForWrites();
        QCoreApplication::processEvents(); // the start-up writes' reports
        const QByteArray before = fileBytes(rig.store.pathFor(key));
        QSignalSpy written(&rig.store, &platform::UserDefaults::valueChanged);

        QSemaphore gate;
        auto release = qScopeGuard([&] { gate.release(); });
        rig.store.setJsonLater("writerBusy", [&]() -> std::optional<QJsonValue> {
            gate.acquire();
            return QJsonValue(QJsonObject {});
        });
        change(rig);
        QCOMPARE(fileBytes(rig.store.pathFor(key)), before);

        release.dismiss();
        gate.release();
        rig.store.waitForWrites();
        const QByteArray after = fileBytes(rig.store.pathFor(key));
        QVERIFY2(after.contains(last.toUtf8()), after.constData());
        QTRY_VERIFY(written.count() >= 2); // reported on the main thread, after the writes
        QCOMPARE(written.last().first().toString(), key);
    }

    // One full disk gave three notices in the same second (the settings and the history; the
    // statistics, the vocabulary and the text shortcuts; the recording): one outage is one
    // notice, naming every record that failed with it, the recording last.
    void oneFullDiskIsOneNotice()
    {
        TinyDisk disk(512 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        DictationRig rig({ disk.path() + "/defaults", disk.path() + "/Recordings", {} });
        rig.settings.setWritingStyle(WritingStyle::formal);
        dictateAndDeliver(rig);
        settleNotices(rig);
        rig.notificationCenter.posted.clear();

        disk.fill();
        // The dictation's saves fail as it completes; the user's changes of that moment, too.
        rig.dictate();
        QTRY_VERIFY(rig.vm->state().isCompleted());
        rig.settings.setShowProcessingStats(true);
        rig.dictionary.addWord("Quillmar", std::nullopt, WordCategory::brand);
        rig.phrases.addPhrase("qm", "Quillmar", std::nullopt);
        rig.advanceUntil([&] { return rig.vm->state().isIdle(); });
        settleNotices(rig);
        QCOMPARE(rig.notificationTitles(), QStringList { SaveFailureNotice::title });
        QCOMPARE(namedRecords(rig),
            (QMap<QString, int> { { "Your settings", 1 }, { "Your vocabulary", 1 },
                { "Your text shortcuts", 1 }, { "Your history", 1 }, { "Your statistics", 1 },
                { "The recording", 1 } }));
        const QString body = rig.notificationCenter.posted.first().body;
        QVERIFY2(body.endsWith(" and the recording could not be saved: No space left on device. "
                               "What was saved before is kept. Free some disk space: the changes "
                               "are saved as soon as there is room. The dictation goes on "
                               "without the recording."),
            qPrintable(body));

        // The retries fail as well, and the next dictation too: nothing new to tell.
        rig.clock.advance(30s);
        dictateAndDeliver(rig);
        settleNotices(rig);
        QCOMPARE(rig.notificationCenter.posted.size(), 1);
    }

    // The failures of one moment wait for the others: the window opens with the first untold
    // failure, and what fails after the notice has its own.
    void failuresOfAMomentShareANotice()
    {
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        FakeClock clock;
        FakeNotificationCenter center;
        NotificationService notifications { center, [] {} };
        SaveFailureNotice notice(notifications, clock);
        platform::UserDefaults store(disk.path() + "/defaults", clock);
        notice.watch(store);
        QVERIFY(store.setString("quickPhrases", "[]"));
        disk.fill();

        QVERIFY(!store.setString("quickPhrases", "[1]"));
        QCoreApplication::processEvents();
        QVERIFY(notice.isGathering());
        clock.advance(SaveFailureNotice::gatherWindow - 1ms);
        QVERIFY(center.posted.isEmpty());
        notice.recordingFailed("No space left on device");
        clock.advance(1ms);
        QCOMPARE(center.posted.size(), 1);
        QCOMPARE(center.posted.first().body,
            QString("Your text shortcuts and the recording could not be saved: No space left on "
                    "device. What was saved before is kept. Free some disk space: the change is "
                    "saved as soon as there is room. The dictation goes on without the "
                    "recording."));

        QVERIFY(!store.setString("userProfile", "{}"));
        QCoreApplication::processEvents();
        clock.advance(SaveFailureNotice::gatherWindow);
        QCOMPARE(center.posted.size(), 2);
        QCOMPARE(center.posted.last().body,
            QString("Your account details could not be saved: No space left on device. What was "
                    "saved before is kept. Free some disk space: the change is saved as soon as "
                    "there is room."));
    }

    // A recording that cannot be saved was only a line on standard output.
    void unsavedRecordingIsToldOnce()
    {
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        DictationRig rig({ {}, disk.path() + "/Recordings", {} });
        disk.fill();
        rig.loadModel();
        dictateAndDeliver(rig);
        dictateAndDeliver(rig);
        QCOMPARE(rig.vm->transcriptionHistory().size(), 2);
        QVERIFY(rig.clipboard.text().startsWith("Hello world"));
        settleNotices(rig);
        QCOMPARE(rig.notificationTitles(), QStringList { SaveFailureNotice::title });
        QCOMPARE(rig.notificationCenter.posted.first().body,
            QString("The recording could not be saved: No space left on device. The dictation "
                    "goes on without it."));
        QVERIFY(QDir(disk.path() + "/Recordings").isEmpty());

        // Room again: the next recording is saved, and a later failure is a new outage.
        disk.release();
        dictateAndDeliver(rig);
        QVERIFY(rig.vm->transcriptionHistory().first().audioFileURL);
        disk.fill();
        dictateAndDeliver(rig);
        settleNotices(rig);
        QCOMPARE(rig.notificationCenter.posted.size(), 2);
    }

    // A clear whose copy of the history kept aside cannot be deleted: the record goes and
    // the new history is saved; only that copy stays. The user was told nothing of it (the
    // store's failure, followed at once by the record's removal, left no notice), and the
    // words at hand said the history could not be saved. The notice names the copy, says the
    // history is saved and that the copy is deleted later or may be deleted by hand.
    void aCopyLeftByAClearIsToldAsSuch()
    {
        DictationRig rig;
        dictateAndDeliver(rig);
        rig.store.waitForWrites();
        const QString copy = rig.store.folder() + "/transcriptionHistory.full-20250101T000000.000Z";
        {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("[]"), 2);
        }
        Undeletable stuck(copy);
        QVERIFY2(stuck.isBound(), "binding a file over the copy needs root");
        LogCapture out;

        rig.vm->clearHistory();
        dictateAndDeliver(rig);
        rig.store.waitForWrites();
        QCoreApplication::processEvents();
        QCOMPARE(rig.storedHistory().size(), 1);
        QCOMPARE(rig.notificationTitles(), QStringList { SaveFailureNotice::copyLeftTitle });
        QCOMPARE(rig.notificationCenter.posted.first().body,
            "Your history is cleared, but an old copy of it could not be deleted: " + copy
                + ". Quillmar tries again as it saves new dictations; you can also delete it "
                  "yourself.");
        QVERIFY2(out.text().contains("[UserDefaults] Could not delete a copy of "
                                     "transcriptionHistory: transcriptionHistory.full-"),
            qPrintable(out.text()));

        // Deleted at the next save once it can be, and not told again.
        stuck.release();
        dictateAndDeliver(rig);
        rig.store.waitForWrites();
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(rig.notificationCenter.posted.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
