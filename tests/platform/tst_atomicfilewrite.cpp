/*
 * Checks that writeFileAtomically, and the defaults store and autostart entry that write through
 * it, replace a file whole or not at all. Each case writes, then reads back the contents, the
 * permission bits and the folder listing. A failure on a small disk, a failing sync or a missing
 * folder must return a reason, keep the old bytes and leave no extra file.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/AtomicFileWrite.h"
#include "platform/UserDefaults.h"
#include "platform/XdgAutostartEntry.h"
#include "support/SyncFailure.h"
#include "support/TinyDisk.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A marker that differs from any expected content, even empty, so a missing file fails the
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int modeOf(const QString& path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    // Keeps only the permission bits, so 0600 compares without the file-type bits.
    return int(info.st_mode & 0777);
}

QStringList filesIn(const QString& folder)
{
    // Lists hidden files too, so .filler and any hidden leftover show up; sorting by name keeps
    // the comparison stable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The one way every file of ours is replaced: all or nothing, and a failure is reported.
class TestAtomicFileWrite : public QObject
{
    Q_OBJECT
private slots:
    // A new file, a replaced one, the permissions asked for.
    void writesAndReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/export.txt";
        QCOMPARE(platform::writeFileAtomically(path, "first"), std::nullopt);
        QCOMPARE(bytesOf(path), QByteArray("first"));
        QCOMPARE(platform::writeFileAtomically(
                     path, "second", QFileDevice::ReadOwner | QFileDevice::WriteOwner),
            std::nullopt);
        QCOMPARE(bytesOf(path), QByteArray("second"));
        // ReadOwner and WriteOwner give 0600.
        QCOMPARE(modeOf(path), 0600);
        // Only the target remains, so no temporary was left.
        QCOMPARE(filesIn(dir.path()), QStringList { "export.txt" });
    }

    void failures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full to the last byte") << "full"
                                                    << "No space left on device";
        QTest::newRow("room for part of it") << "partly"
                                             << "No space left on device";
        QTest::newRow("the sync to disk fails") << "sync"
                                                << "Input/output error";
        QTest::newRow("the folder is gone") << "folder"
                                            << "";
    }
    // Each failure names its reason, keeps the old file byte for byte and leaves no temporary;
    // once the cause is gone the same write succeeds.
    void failures()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        TinyDisk disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        const QString path = disk.path() + "/export.md";
        const QByteArray old = "# The export of yesterday\n";
        QCOMPARE(platform::writeFileAtomically(path, old), std::nullopt);
        // 40000 bytes exceed the 8192 left free, so part of the write fits and it fails midway;
        // 300 bytes are enough to fail on a full disk.
        const QByteArray fresh = QByteArray(how == "partly" ? 40000 : 300, 'n');
        if (how == "full") disk.fill(0);
        if (how == "partly") disk.fill(8192);

        std::optional<QString> error;
        if (how == "sync") {
            SyncFailure failing;
            error = platform::writeFileAtomically(path, fresh);
            // Proves the error came from the failed sync and not from another cause.
            QVERIFY(SyncFailure::failedSyncs() > 0);
        } else if (how == "folder") {
            error = platform::writeFileAtomically(disk.path() + "/gone/export.md", fresh);
        } else {
            error = platform::writeFileAtomically(path, fresh);
        }
        QVERIFY(error);
        if (!reason.isEmpty()) QVERIFY2(error->contains(reason), qPrintable(*error));
        QCOMPARE(bytesOf(path), old);
        QStringList expected { "export.md" };
        // The filler that takes the disk's space stays until release.
        if (how == "full" || how == "partly") expected.prepend(".filler");
        QCOMPARE(filesIn(disk.path()), expected);

        disk.release();
        // Once the cause is removed, the same write succeeds, so the failure left nothing in the
        // way.
        QCOMPARE(platform::writeFileAtomically(path, fresh), std::nullopt);
        QCOMPARE(bytesOf(path), fresh);
    }

    // The stores and the login item write through the same way: a sync that fails is a
    // failed write, not a value that seems stored.
    void storesReportAFailedSync()
    {
        QTemporaryDir dir;
        platform::UserDefaults store(dir.path() + "/defaults");
        QVERIFY(store.setString("key", "kept"));
        platform::XdgAutostartEntry autostart(dir.path() + "/config", "/usr/bin/quillmar");
        {
            SyncFailure failing;
            // With syncs failing, both report failure: the store returns false and the autostart
            // entry returns an error.
            QVERIFY(!store.setString("key", "lost"));
            QVERIFY(autostart.setRegistered(true).has_value());
        }
        // The failed writes left the earlier value and no registration behind.
        QCOMPARE(store.string("key"), std::optional<QString>("kept"));
        QVERIFY(!autostart.isRegistered());
        QCOMPARE(autostart.setRegistered(true), std::nullopt);
        QVERIFY(autostart.isRegistered());
    }
};

QTEST_GUILESS_MAIN(TestAtomicFileWrite)
#include "tst_atomicfilewrite.moc"
