#include <QProcess>
#include <QTest>

#include "dictation/UserSettings.h"
#include "platform/UserDefaults.h"
#include "support/AppHome.h"
#include "support/TestEnvironment.h"

// The real binary under Xvfb: it stays up in the tray and leaves cleanly on SIGTERM.
class TestAppLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void staysUpAndQuitsOnTerm()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        // The model in place and no release-feed check: the run needs no network.
        AppHome home;
        QVERIFY(home.isValid());
        const QString why = home.placeTestModel(WhisperModelVariant::tiny, testenv::buildDir());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        home.editSettings(
            [](UserSettings& settings) { settings.setSelectedModel(WhisperModelVariant::tiny); });
        home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);

        QProcess app;
        app.setProcessEnvironment(home.environment());
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(testenv::buildDir() + "/src/quillmar");
        QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
        // Still running after a while: nothing made it exit on its own.
        QVERIFY(!app.waitForFinished(1500));
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(10000));
        const QString output = QString::fromUtf8(app.readAll());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(output.contains("[AppDelegate] Initialization complete"), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
