#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include "platform/AtomicFileWrite.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TinyDisk.h"

using namespace std::chrono_literals;

class TestUserDefaults : public QObject
{
    Q_OBJECT
private:
    static int modeOf(const QString& path)
    {
        struct stat info
        {
        };
        ::stat(QFile::encodeName(path).constData(), &info);
        return int(info.st_mode & 0777);
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A decoder that takes any JSON object with "ok": true.
    static std::optional<QJsonObject> decodeOk(const QByteArray& bytes)
    {
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        if (!object.value("ok").toBool()) return std::nullopt;
        return object;
    }

private slots:
    void valuesRoundTripByKind()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path() + "/defaults");
        QVERIFY(store.setString("s", "héllo"));
        QVERIFY(store.setBool("b", true));
        QVERIFY(store.setNumber("n", -40.25));
        const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
        QVERIFY(store.setDate("d", when));
        QVERIFY(store.setData("j", R"({"a":1,"b":[true]})"));
        QVERIFY(store.setData("raw", QByteArray("not json \x01\xff", 11)));

        platform::UserDefaults reopened(dir.path() + "/defaults");
        QCOMPARE(reopened.string("s"), std::optional<QString>("héllo"));
        QCOMPARE(reopened.boolean("b"), std::optional<bool>(true));
        QCOMPARE(reopened.number("n"), std::optional<double>(-40.25));
        QCOMPARE(reopened.date("d"), std::optional<QDateTime>(when));
        QCOMPARE(QJsonDocument::fromJson(*reopened.data("j")).object().value("a").toInt(), 1);
        QCOMPARE(
            reopened.data("raw"), std::optional<QByteArray>(QByteArray("not json \x01\xff", 11)));
        // A JSON document is stored readable, not encoded.
        QFile file(reopened.pathFor("j"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(R"("b":[true])"));
    }

    void wrongKindReadsAsAbsent()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        store.setString("key", "text");
        QVERIFY(!store.data("key"));
        QVERIFY(!store.boolean("key"));
        QVERIFY(!store.number("key"));
        QVERIFY(store.contains("key"));
        QVERIFY(!store.string("missing"));
        QVERIFY(!store.setNumber("nan", std::nan("")));
        QVERIFY(!store.contains("nan"));
    }

    void removeDeletesTheFile()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        store.setBool("flag", false);
        QVERIFY(QFile::exists(store.pathFor("flag")));
        QSignalSpy changed(&store, &platform::UserDefaults::valueChanged);
        store.remove("flag");
        QVERIFY(!QFile::exists(store.pathFor("flag")));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!store.boolean("flag"));
    }

    void filesArePrivate()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path() + "/defaults");
        store.setString("secretish", "x");
        QCOMPARE(modeOf(dir.path() + "/defaults"), 0700);
        QCOMPARE(modeOf(store.pathFor("secretish")), 0600);
        store.setString("secretish", "y"); // replaced atomically, still private
        QCOMPARE(modeOf(store.pathFor("secretish")), 0600);
        QCOMPARE(QDir(dir.path() + "/defaults").entryList(QDir::Files).size(), 1);
    }

    void keysCannotEscapeTheFolder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("parent") << "../outside";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("dots") << "..";
        QTest::newRow("unicode") << "clé";
    }
    void keysCannotEscapeTheFolder()
    {
        QFETCH(QString, key);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path() + "/defaults");
        QVERIFY(store.setString(key, "v"));
        QCOMPARE(QFileInfo(store.pathFor(key)).absolutePath(),
            QDir(dir.path() + "/defaults").absolutePath());
        QCOMPARE(store.string(key), std::optional<QString>("v"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    }

    void unreadableFileIsKeptAside()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        QFile file(store.pathFor("history"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{truncated");
        file.close();
        QVERIFY(!store.data("history"));
        const QStringList aside = QDir(dir.path()).entryList({ "history.corrupt-*" }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.path() + "/" + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{truncated"));
        QVERIFY(store.setData("history", "[]"));
        QCOMPARE(store.data("history"), std::optional<QByteArray>("[]"));
    }

    // Qt 6.4's QSaveFile::commit() renames its temporary into place even when the buffered
    // data never reached the disk; a small record on a full disk became an empty file.
    void fullDiskLeavesTheStoredValue_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qint64>("spare");
        QTest::newRow("small record, disk full") << qsizetype(100) << qint64(0);
        QTest::newRow("record larger than the room left") << qsizetype(40000) << qint64(8192);
    }
    void fullDiskLeavesTheStoredValue()
    {
        QFETCH(qsizetype, size);
        QFETCH(qint64, spare);
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        const QString folder = disk.path() + "/defaults";
        platform::UserDefaults store(folder);
        QVERIFY(store.setData("history", R"({"items":["kept"]})"));
        const QByteArray before = fileBytes(store.pathFor("history"));
        disk.fill(spare);

        QSignalSpy failed(&store, &platform::UserDefaults::writeFailed);
        QSignalSpy changed(&store, &platform::UserDefaults::valueChanged);
        const QByteArray record = "{\"items\":[\"" + QByteArray(size, 'x') + "\"]}";
        QVERIFY(!store.setData("history", record));
        QCOMPARE(fileBytes(store.pathFor("history")), before);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QString("history"));
        QCOMPARE(failed.first().at(1).toString(), QString("No space left on device"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(filesIn(folder), QStringList { "history.json" }); // no temporary left behind
        if (spare == 0) {
            QVERIFY(!store.setString("newKey", "v"));
            QVERIFY(!store.contains("newKey"));
        }

        disk.release();
        QVERIFY(store.setData("history", record));
        QCOMPARE(store.data("history"), std::optional<QByteArray>(record));
    }

    // Records queued for the writer thread reach the disk in order, before any read, write or
    // removal of the key that comes after them; the record is the one setData writes.
    void queuedWritesKeepTheirOrder()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        // Large enough that the writer is still busy when the main thread goes on.
        const auto list = [](int tag) {
            return [tag]() -> std::optional<QJsonValue> {
                QJsonArray array;
                for (int i = 0; i < 20000; ++i)
                    array.append(i);
                array.append(tag);
                return QJsonValue(array);
            };
        };
        const auto lastOf = [&](const QString& key) {
            const auto bytes = store.data(key);
            return bytes ? QJsonDocument::fromJson(*bytes).array().last().toInt() : -1;
        };

        for (int tag = 1; tag <= 3; ++tag)
            store.setJsonLater("list", list(tag));
        QCOMPARE(lastOf("list"), 3);

        store.setJsonLater("list", list(4));
        QVERIFY(store.setJson("list", QJsonArray { 5 }));
        QCOMPARE(lastOf("list"), 5);

        store.setJsonLater("list", list(6));
        store.remove("list");
        QVERIFY(!store.contains("list"));
        store.waitForWrites();
        QVERIFY(!QFile::exists(store.pathFor("list")));

        // An encoder that fails writes nothing.
        QVERIFY(store.setJson("list", QJsonArray { 7 }));
        store.setJsonLater("list", [] { return std::optional<QJsonValue>(); });
        QCOMPARE(lastOf("list"), 7);

        // The same bytes on disk whichever way the record came.
        const QJsonArray record { 1, "two", QJsonObject { { "three", 3.5 } } };
        QVERIFY(store.setData("a", QJsonDocument(record).toJson()));
        QVERIFY(store.setJson("b", record));
        store.setJsonLater("c", [record] { return std::optional<QJsonValue>(record); });
        store.waitForWrites();
        QCOMPARE(fileBytes(store.pathFor("b")), fileBytes(store.pathFor("a")));
        QCOMPARE(fileBytes(store.pathFor("c")), fileBytes(store.pathFor("a")));

        // Success and failure are told on the store's thread, as for the other writes.
        QCoreApplication::sendPostedEvents();
        QSignalSpy changed(&store, &platform::UserDefaults::valueChanged);
        store.setJsonLater("c", [record] { return std::optional<QJsonValue>(record); });
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toString(), QString("c"));

        // Quitting right after a dictation loses nothing: the store finishes its writes.
        {
            platform::UserDefaults closing(dir.path() + "/closing");
            closing.setJsonLater("list", list(8));
        }
        platform::UserDefaults reopened(dir.path() + "/closing");
        const auto bytes = reopened.data("list");
        QVERIFY(bytes);
        QCOMPARE(QJsonDocument::fromJson(*bytes).array().last().toInt(), 8);
    }

    void queuedWriteOnAFullDiskIsReported()
    {
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        platform::UserDefaults store(disk.path() + "/defaults");
        QVERIFY(store.setJson("history", QJsonArray { "kept" }));
        const QByteArray before = fileBytes(store.pathFor("history"));
        disk.fill(0);

        QSignalSpy failed(&store, &platform::UserDefaults::writeFailed);
        store.setJsonLater("history",
            [] { return std::optional<QJsonValue>(QJsonArray { QString(40000, u'x') }); });
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(1).toString(), QString("No space left on device"));
        QCOMPARE(fileBytes(store.pathFor("history")), before);
    }

    // A write that failed for want of room was never tried again: the value lived only in the
    // running app, and the next start read the older one. It is written again by the periodic
    // retry, by the next write that succeeds, or at quit; each time the key's newest value
    // wins, and a removal after the failure keeps the key removed.
    void failedWritesAreWrittenOnceThereIsRoom_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the retry 30 s later") << "retry";
        QTest::newRow("another key's write") << "another write";
        QTest::newRow("the quit") << "quit";
    }
    void failedWritesAreWrittenOnceThereIsRoom()
    {
        QFETCH(QString, trigger);
        TinyDisk disk(256 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        FakeClock clock;
        platform::UserDefaults store(disk.path() + "/defaults", clock);
        QVERIFY(store.setString("flag", "stored"));
        QVERIFY(store.setString("gone", "stored"));
        QVERIFY(store.setJson("list", QJsonArray { "stored" }));
        const QByteArray listBefore = fileBytes(store.pathFor("list"));
        disk.fill();

        // Values too long for a page another failed write may have freed.
        const QString flag(40000, u'f');
        QVERIFY(!store.setString("flag", flag));
        // Two failed values of one key, the second queued: the second is the one kept.
        // (Long enough that no page freed by another failed write can take them.)
        const QJsonArray older { QString(40000, u'o') }, newer { QString(40000, u'n') };
        store.setJsonLater("list", [older] { return std::optional<QJsonValue>(older); });
        store.setJsonLater("list", [newer] { return std::optional<QJsonValue>(newer); });
        // A key whose failed value is followed by its removal stays removed.
        QVERIFY(!store.setString("gone", QString(40000, u'g')));
        QVERIFY(store.remove("gone"));
        store.waitForWrites();
        QVERIFY(store.isUnsaved("flag"));
        QVERIFY(store.isUnsaved("list"));
        QVERIFY(!store.isUnsaved("gone"));
        QCOMPARE(fileBytes(store.pathFor("list")), listBefore);
        QCoreApplication::processEvents();
        // The long record stays as it was while the disk is still full.
        clock.advance(30s);
        store.waitForWrites();
        QCoreApplication::processEvents();
        QCOMPARE(fileBytes(store.pathFor("list")), listBefore);

        LogCapture log;
        QSignalSpy changed(&store, &platform::UserDefaults::valueChanged);
        disk.release();
        if (trigger == "retry") {
            clock.advance(29s);
            store.waitForWrites();
            QCOMPARE(fileBytes(store.pathFor("list")), listBefore);
            clock.advance(1s);
        } else if (trigger == "another write") {
            QVERIFY(store.setNumber("other", 1));
        } else {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        store.waitForWrites();
        QCOMPARE(store.string("flag"), std::optional<QString>(flag));
        QCOMPARE(store.json("list"), std::optional<QJsonValue>(newer));
        QVERIFY(!store.contains("gone"));
        QVERIFY(!store.isUnsaved("flag"));
        QVERIFY(!store.isUnsaved("list"));
        // Reported like any write: the failure notice learns the record is saved.
        const auto changedKeys = [&] {
            QStringList keys;
            for (const auto& signal : changed)
                keys.append(signal.first().toString());
            return keys;
        };
        QTRY_VERIFY(changedKeys().contains("flag") && changedKeys().contains("list"));
        QVERIFY(!changedKeys().contains("gone"));
        QTRY_VERIFY2(log.text().contains("[UserDefaults] Saved flag, which could not be written "
                                         "before"),
            qPrintable(log.text()));
        QCOMPARE(filesIn(store.folder()),
            (QStringList { "flag.json", "list.json" }
                + (trigger == "another write" ? QStringList { "other.json" } : QStringList())));
    }

    // A retry waits on the writer thread like any write of its key: a newer value asked for
    // before or after it is the one the file keeps, however the two are queued.
    void aRetryNeverWritesOverANewerValue_data()
    {
        QTest::addColumn<bool>("newerFirst");
        QTest::addColumn<bool>("newerFails");
        QTest::newRow("retry queued, then a newer value") << false << false;
        QTest::newRow("newer value queued, then the retry") << true << false;
        QTest::newRow("newer value fails again, then the retry") << true << true;
    }
    void aRetryNeverWritesOverANewerValue()
    {
        QFETCH(bool, newerFirst);
        QFETCH(bool, newerFails);
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        FakeClock clock;
        platform::UserDefaults store(disk.path() + "/defaults", clock);
        QVERIFY(store.setString("key", "stored"));
        disk.fill();
        QVERIFY(!store.setString("key", "older"));
        if (!newerFails) disk.release();

        // The writer is busy: what follows waits in its queue.
        QSemaphore gate;
        store.setJsonLater("busy", [&]() -> std::optional<QJsonValue> {
            gate.acquire();
            return std::nullopt;
        });
        const auto newer = [&] {
            store.setJsonLater("key", [] {
                return std::optional<QJsonValue>(QJsonObject { { "newer", true } });
            });
            if (!newerFails) return;
            // Room again only after the newer value failed too.
            store.setJsonLater("room", [&]() -> std::optional<QJsonValue> {
                disk.release();
                return std::nullopt;
            });
        };
        if (newerFirst) newer();
        clock.advance(30s);
        if (!newerFirst) newer();
        gate.release();
        store.waitForWrites();
        QVERIFY(!store.isUnsaved("key"));
        QCOMPARE(store.json("key"), std::optional<QJsonValue>(QJsonObject { { "newer", true } }));
    }

    // A quit that still cannot save says which change is lost, and the file keeps what was
    // saved before, whole.
    void quitOnAFullDiskKeepsTheLastSavedFile()
    {
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        FakeClock clock;
        platform::UserDefaults store(disk.path() + "/defaults", clock);
        QVERIFY(store.setJson("settings", QJsonObject { { "stats", false } }));
        const QByteArray before = fileBytes(store.pathFor("settings"));
        disk.fill();
        store.setJsonLater("settings", [] {
            return std::optional<QJsonValue>(QJsonObject { { "stats", true } });
        });
        LogCapture log;
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QCOMPARE(fileBytes(store.pathFor("settings")), before);
        QCOMPARE(filesIn(store.folder()), QStringList { "settings.json" });
        QVERIFY2(log.text().contains("[UserDefaults] Quitting without saving the last change of "
                                     "settings (No space left on device); its file keeps what "
                                     "was saved before"),
            qPrintable(log.text()));
        // Once: the application's own last call after the loop adds no second line.
        store.saveUnsavedBeforeQuit();
        QCOMPARE(log.text().count("Quitting without saving"), 1);
    }

    // A kill during a write leaves QSaveFile's "<key>.json.XXXXXX"; the next start removes
    // those of dead writers and nothing else.
    void staleTemporariesAreRemovedAtStart()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (const char* name :
            { "userSettings.json.aB3dE9", "globalShortcut_pushToTalk.json.Zz0000",
                "userSettings.json.fresh1", "notes.json.bak",
                "userSettings.corrupt-20260101T000000.000Z", "userSettings.json" }) {
            writeFile(folder + "/" + name, "{}");
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (QByteArray(name) != "userSettings.json.fresh1")
                QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        platform::UserDefaults store(folder);
        QCOMPARE(filesIn(folder),
            (QStringList { "notes.json.bak", "userSettings.corrupt-20260101T000000.000Z",
                "userSettings.json", "userSettings.json.fresh1" }));
    }

    // Every store reads its record through loadData/loadString: whatever is stored that does
    // not come back is copied aside once, byte for byte.
    void unreadableRecordsAreKeptAside_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("asString");
        QTest::newRow("a string where data belongs")
            << QByteArray(R"({"type":"string","value":"hello"})") << false;
        QTest::newRow("a number where data belongs")
            << QByteArray(R"({"type":"number","value":3})") << false;
        QTest::newRow("data the decoder refuses")
            << QByteArray(R"({"type":"data","value":{"ok":false}})") << false;
        QTest::newRow("a number where a string belongs")
            << QByteArray(R"({"type":"number","value":49})") << true;
        QTest::newRow("a string the decoder refuses")
            << QByteArray(R"({"type":"string","value":"nope"})") << true;
        QTest::newRow("not JSON at all") << QByteArray("{\"type\":") << false;
        QTest::newRow("empty file") << QByteArray() << true;
    }
    void unreadableRecordsAreKeptAside()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, asString);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        writeFile(store.pathFor("record"), file);
        const auto load = [&] {
            return asString
                ? store
                      .loadString("record",
                          [](const QString& text) {
                              return text == "yes" ? std::optional<QString>(text) : std::nullopt;
                          })
                      .has_value()
                : store.loadData("record", decodeOk).has_value();
        };
        QVERIFY(!load());
        QVERIFY(!load()); // a second read makes no second copy
        // Nor do the next starts, which find the same damaged record again.
        for (int start = 0; start < 2; ++start) {
            platform::UserDefaults restarted(dir.path());
            QVERIFY(!(asString ? restarted
                                     .loadString("record",
                                         [](const QString&) { return std::optional<QString>(); })
                                     .has_value()
                               : restarted.loadData("record", decodeOk).has_value()));
        }
        const QStringList aside = QDir(dir.path()).entryList({ "record.corrupt-*" }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileBytes(dir.path() + "/" + aside.first()), file);
        QVERIFY(!store.isHeld("record"));
        QVERIFY(store.setData("record", R"({"ok":true})"));
        QVERIFY(store.loadData("record", decodeOk));
        QVERIFY(!store.loadData("absent", decodeOk));
        QCOMPARE(QDir(dir.path()).entryList({ "*.corrupt-*" }, QDir::Files).size(), 1);
    }

    // A record damaged anew (other bytes) is copied again: each damaged content once.
    void newDamageGetsItsOwnCopy()
    {
        QTemporaryDir dir;
        for (const QByteArray& damaged : { QByteArray(R"({"type":"number","value":1})"),
                 QByteArray(R"({"type":"number","value":1})"),
                 QByteArray(R"({"type":"number","value":2})") }) {
            platform::UserDefaults store(dir.path());
            writeFile(store.pathFor("record"), damaged);
            QVERIFY(!store.loadData("record", decodeOk));
        }
        QCOMPARE(QDir(dir.path()).entryList({ "record.corrupt-*" }, QDir::Files).size(), 2);
    }

    // A value that cannot be removed stays stored and would come back at the next start: the
    // removal says so, as a failed write does.
    void failedRemovalIsReported()
    {
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        platform::UserDefaults store(disk.path() + "/defaults");
        QVERIFY(store.setData("record", R"({"ok":true})"));
        QVERIFY(disk.setReadOnly(true));
        QSignalSpy failed(&store, &platform::UserDefaults::writeFailed);
        QSignalSpy changed(&store, &platform::UserDefaults::valueChanged);
        store.remove("record");
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QString("record"));
        QVERIFY(!failed.first().at(1).toString().isEmpty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(disk.setReadOnly(false));
        QVERIFY(store.loadData("record", decodeOk));
        store.remove("record");
        store.remove("record"); // nothing stored: nothing to fail
        QCOMPARE(failed.count(), 1);
        QVERIFY(!store.contains("record"));
    }

    // When the copy aside fails (here: the disk has room for the new record but not for a
    // copy of the old one), the old value is never overwritten nor removed.
    void failedCopyAsideHoldsTheKey()
    {
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        platform::UserDefaults store(disk.path() + "/defaults");
        QVERIFY(store.setString("record", QString(30000, u'x')));
        const QByteArray before = fileBytes(store.pathFor("record"));
        disk.fill(8192);
        QVERIFY(!store.loadData("record", decodeOk));
        QVERIFY(store.isHeld("record"));
        QCOMPARE(QDir(disk.path() + "/defaults").entryList({ "record.corrupt-*" }).size(), 0);

        QSignalSpy failed(&store, &platform::UserDefaults::writeFailed);
        QVERIFY(!store.setData("record", R"({"ok":true})"));
        store.remove("record");
        QCOMPARE(failed.count(), 2);
        QCOMPARE(fileBytes(store.pathFor("record")), before);
        QVERIFY(store.setData("other", R"({"ok":true})")); // the rest of the store still works
    }

    // A long record was read to be stored shortened, but the stored file changed since
    // (another instance, the user's editor): a copy of what was read, made now or at an
    // earlier start, does not stand for what is stored now. The key stays held and nothing is
    // written over the new file until a copy of that exists.
    void aCopyOfWhatWasReadDoesNotStandForAChangedFile_data()
    {
        QTest::addColumn<bool>("copiedBefore");
        QTest::newRow("copied now") << false;
        QTest::newRow("copied at an earlier start") << true;
    }
    void aCopyOfWhatWasReadDoesNotStandForAChangedFile()
    {
        QFETCH(bool, copiedBefore);
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        const QString path = store.pathFor("record");
        QVERIFY(store.setData("record", R"([1,2,3])"));
        const QByteArray read = fileBytes(path);
        if (copiedBefore) QVERIFY(!store.keepWholeAside("record", read).path.isEmpty());
        writeFile(path, R"([4,5,6])");

        const auto kept = store.keepWholeAside("record", read);
        QCOMPARE(kept.path, QString());
        QCOMPARE(kept.failure, QStringLiteral("it changed while it was being read"));
        QVERIFY(store.isHeld("record"));
        QVERIFY(!store.setData("record", R"([1])"));
        QCOMPARE(fileBytes(path), QByteArray(R"([4,5,6])"));

        // A copy of what is stored now stands: the key takes writes again.
        const auto now = store.keepWholeAside("record", fileBytes(path));
        QVERIFY(!now.path.isEmpty());
        QCOMPARE(fileBytes(now.path), QByteArray(R"([4,5,6])"));
        QVERIFY(!store.isHeld("record"));
    }

    // A quit while a long record is copied aside: the copy is dropped rather than waited for
    // (its write and sync take seconds on a busy disk). The record stays as it was, no copy or
    // temporary is left, and the key is not held for it: nothing shortened was stored, and the
    // next start copies it again.
    void aCopyAsideDroppedAtQuitLeavesTheRecordAsItWas()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        const QString path = store.pathFor("record");
        QVERIFY(store.setData("record", QByteArray(3 << 20, 'x')));
        const QByteArray read = fileBytes(path);
        const std::atomic<bool> quitting = true;

        const auto kept = store.keepWholeAside("record", read, &quitting);
        QCOMPARE(kept.path, QString());
        QVERIFY(!store.isHeld("record"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "record.json" });
        QCOMPARE(fileBytes(path), read);
        QCOMPARE(
            platform::writeFileAtomically(path, "new", std::nullopt, &quitting).has_value(), true);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "record.json" });
        QCOMPARE(fileBytes(path), read);

        // Not quitting: the copy is made as before.
        const std::atomic<bool> running = false;
        const auto copied = store.keepWholeAside("record", read, &running);
        QVERIFY(!copied.path.isEmpty());
        QCOMPARE(fileBytes(copied.path), read);
    }

    // The user's delete of a whole record: the held value and its copies go, the hold ends.
    // On a disk where nothing can be removed the value, its copies and its hold all stay, and
    // the failure is reported.
    void removeWithCopiesTakesAllOrNothing()
    {
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        platform::UserDefaults store(disk.path() + "/defaults");
        QVERIFY(store.setString("record", QString(30000, u'x')));
        QVERIFY(store.setData("recordOther", R"({"ok":true})"));
        writeFile(store.folder() + "/record.full-20250101T000000.000Z", "whole");
        disk.fill(8192);
        QVERIFY(!store.loadData("record", decodeOk)); // damaged, no room for its copy: held
        QVERIFY(store.isHeld("record"));
        const QStringList before = QDir(store.folder()).entryList(QDir::Files);

        QVERIFY(disk.setReadOnly(true));
        QSignalSpy failed(&store, &platform::UserDefaults::writeFailed);
        QVERIFY(!store.removeWithCopies("record"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(QDir(store.folder()).entryList(QDir::Files), before);
        QVERIFY(store.isHeld("record"));

        QVERIFY(disk.setReadOnly(false));
        QVERIFY(store.removeWithCopies("record"));
        QCOMPARE(QDir(store.folder()).entryList(QDir::Files), QStringList { "recordOther.json" });
        QVERIFY(!store.isHeld("record"));
        QVERIFY(store.setData("record", R"({"ok":true})"));
    }

    void keepAsideCopiesWithoutRemoving()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path());
        store.setData("userSettings", R"({"x":1})");
        const QString first = store.keepAside("userSettings");
        const QString second = store.keepAside("userSettings");
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        QVERIFY(store.data("userSettings"));
        QVERIFY(store.keepAside("absent").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
