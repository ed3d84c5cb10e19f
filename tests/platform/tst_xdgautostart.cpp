#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/XdgAutostartEntry.h"

using platform::XdgAutostartEntry;

class TestXdgAutostart : public QObject
{
    Q_OBJECT

private slots:
    void execValueQuotesEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/quillmar"
                               << "\"/usr/bin/quillmar\"";
        QTest::newRow("space") << "/opt/my apps/quillmar"
                               << "\"/opt/my apps/quillmar\"";
        QTest::newRow("dollar and quote") << "/home/a$b/\"q\"/quillmar"
                                          << "\"/home/a\\\\$b/\\\\\"q\\\\\"/quillmar\"";
        QTest::newRow("percent") << "/srv/100%/quillmar"
                                 << "\"/srv/100%%/quillmar\"";
        QTest::newRow("backslash") << "/srv/a\\b/quillmar"
                                   << "\"/srv/a\\\\\\\\b/quillmar\"";
    }
    void execValueQuotesEveryPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostartEntry::execValue(path).value_or(QStringLiteral("<none>")), exec);
    }

    // A desktop entry's values carry no control characters: such a path is refused and no
    // file is written (a tab written raw made the whole entry invalid).
    void pathWithControlCharacterIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("line feed") << QStringLiteral("/tmp/a\nExec=evil");
        QTest::newRow("carriage return") << QStringLiteral("/tmp/a\rb/quillmar");
        QTest::newRow("tab") << QStringLiteral("/opt/a\tb/quillmar");
        QTest::newRow("escape") << QStringLiteral("/opt/a\x1b[31m/quillmar");
        QTest::newRow("delete") << QStringLiteral("/opt/a\x7f/quillmar");
        QTest::newRow("next line (C1)") << (QStringLiteral("/opt/a") + QChar(0x85) + "/quillmar");
    }
    void pathWithControlCharacterIsRefused()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        XdgAutostartEntry entry(dir.path(), path);
        QCOMPARE(entry.setRegistered(true),
            std::optional<QString>("The program's path cannot be started from a login item"));
        QVERIFY(!entry.isRegistered());
        QCOMPARE(XdgAutostartEntry::execValue(path), std::nullopt);
    }

    // The entry a session reads: written, valid, then removed; removing twice is fine.
    void registerWritesAValidEntryAndUnregisterRemovesIt()
    {
        QTemporaryDir dir;
        XdgAutostartEntry entry(dir.path(), QStringLiteral("/opt/my apps/quillmar"));
        QVERIFY(!entry.isRegistered());
        QCOMPARE(entry.setRegistered(true), std::nullopt);
        QVERIFY(entry.isRegistered());
        QCOMPARE(entry.filePath(), dir.path() + "/autostart/quillmar.desktop");

        QFile file(entry.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(text.contains(QStringLiteral("\nExec=\"/opt/my apps/quillmar\"\n")));

        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate comes with scripts/setup");
        QProcess validate;
        validate.start(validator, { entry.filePath() });
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0,
            qPrintable(validate.readAllStandardOutput() + validate.readAllStandardError()));

        QCOMPARE(entry.setRegistered(false), std::nullopt);
        QVERIFY(!entry.isRegistered());
        QCOMPARE(entry.setRegistered(false), std::nullopt);
    }

    // A file where the folder should be stops even root.
    void unwritableFolderIsReported()
    {
        QTemporaryDir dir;
        QFile blocker(dir.path() + "/autostart");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        XdgAutostartEntry entry(dir.path(), QStringLiteral("/usr/bin/quillmar"));
        const auto failure = entry.setRegistered(true);
        QVERIFY(failure.has_value());
        QVERIFY(!failure->isEmpty());
        QVERIFY(!entry.isRegistered());
    }
};

QTEST_GUILESS_MAIN(TestXdgAutostart)
#include "tst_xdgautostart.moc"
