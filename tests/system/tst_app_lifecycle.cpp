#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/TestEnvironment.h"

// The real binary under Xvfb: it stays up in the tray and leaves cleanly on SIGTERM.
class TestAppLifecycle : public QObject {
    Q_OBJECT
private slots:
    void staysUpAndQuitsOnTerm()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_STATE_HOME", home.path() + "/state");
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(testenv::buildDir() + "/src/quillmar");
        QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
        // Still running after a while: nothing made it exit on its own.
        QVERIFY(!app.waitForFinished(1500));
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
