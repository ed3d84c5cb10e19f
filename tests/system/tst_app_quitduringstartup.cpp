#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/AppHome.h"
#include "support/AppLaunch.h"
#include "support/LongUserLists.h"
#include "support/TestEnvironment.h"

namespace {

// Waits until the process has set up its handling of SIGTERM, SIGINT and SIGHUP (its first
// step in main): before that, the dynamic loader runs and nothing of the app's own does.
bool waitForSignalsCaught(QProcess& app)
{
    const quint64 wanted
        = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
    QFile status(QStringLiteral("/proc/%1/status").arg(app.processId()));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && app.state() == QProcess::Running) {
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("SigCgt:")
                    && (line.mid(7).trimmed().toULongLong(nullptr, 16) & wanted) == wanted) {
                    status.close();
                    return true;
                }
            status.close();
        }
        QThread::usleep(200);
    }
    return false;
}

} // namespace

using namespace applaunch;

// The real binary under Xvfb, quit by a signal at moments spread over its start-up. Its own
// executable: some fifty starts, apart from the other lifecycle cases, each with a hang
// guard that fits a busy machine.
class TestAppQuitDuringStartUp : public QObject
{
    Q_OBJECT
    PreparedHomes m_homes;

private slots:
    void initTestCase()
    {
        const QString why = m_homes.makeModel();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // A quit at any moment of the start-up (Ctrl+C in the terminal, a session that ends the app
    // as it starts) is honoured: the app leaves with status 0, never by a signal or a crash,
    // and never stays up. The terminal shows none of the speech engine's lines: neither its
    // chatter nor its refusal of a load or an inference that the quit cut short. The moments are
    // spread over the whole start-up, as long as it takes here, from the moment the app catches the
    // signals (before that the dynamic loader runs and the signal's own action ends the process):
    // the application object, the tray, the model's load and warm-up, the clean-up's patterns and a
    // long vocabulary compiled on workers, and the first turns of the event loop.
    void aQuitAtAnyMomentOfTheStartUpIsHonoured()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        DictionaryService vocabulary(home.defaults());
        vocabulary.setWords(longlists::vocabulary(3000));
        vocabulary.save();
        QuickPhrasesService phrases(home.defaults());
        phrases.setPhrases(longlists::shortcuts(500));
        phrases.save();
        home.defaults().waitForWrites();

        // How long the whole start-up takes on this machine now.
        QElapsedTimer clock;
        qint64 startUpMs = 0;
        {
            QProcess app;
            launch(app, home.environment());
            QVERIFY(app.waitForStarted());
            QVERIFY(waitForSignalsCaught(app));
            clock.start();
            QString output;
            QTRY_VERIFY_WITH_TIMEOUT(
                (output += QString::fromUtf8(app.readAll())).contains("Initialization complete")
                    && output.contains("[WhisperRecognizer] Loaded"),
                kStartGuardMs);
            startUpMs = clock.elapsed() + 500;
            stop(app);
        }

        constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
        // At the moment the app says it reached a step: the workers that step starts are
        // still on their way. Also on a first start offline, whose model must be fetched (the
        // name lookup holds the exit up while the rest is torn down).
        AppHome offline;
        QVERIFY(offline.isValid());
        offline.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);
        offline.defaults().waitForWrites();
        const QStringList steps { "[AppDelegate] applicationDidFinishLaunching started",
            "[AppDelegate] Initialization complete", "[TranscriptionViewModel] History loaded",
            "[AppDelegate] isModelLoading changed to: true", "[WhisperRecognizer] Loaded" };
        for (int start = 0; start < 4 * steps.size(); ++start) {
            const QString& step = steps[start % steps.size()];
            const bool withModel = start % 2 == 0 || step.contains("WhisperRecognizer");
            const int signal = kSignals[start % 3];
            QProcess app;
            launch(app, (withModel ? home : offline).environment());
            QVERIFY(app.waitForStarted());
            QString output;
            QElapsedTimer waited;
            waited.start();
            while (!output.contains(step) && app.state() == QProcess::Running
                && waited.elapsed() < kStartGuardMs) {
                app.waitForReadyRead(10);
                output += QString::fromUtf8(app.readAll());
            }
            ::kill(pid_t(app.processId()), signal);
            const QString moment = QStringLiteral("signal %1 at \"%2\"%3\n")
                                       .arg(signal)
                                       .arg(step, withModel ? "" : " (offline, no model)");
            QVERIFY2(leaves(app, output), qPrintable(moment + output));
            QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(moment + output));
            QVERIFY2(app.exitCode() == 0, qPrintable(moment + output));
            QVERIFY2(engineLines(output).isEmpty(),
                qPrintable(moment + engineLines(output).join(u'\n')));
        }

        // And at moments spread over the whole start-up.
        constexpr int kStarts = 30;
        for (int start = 0; start < kStarts; ++start) {
            const int signal = kSignals[start % 3];
            const qint64 atMs = startUpMs * start / (kStarts - 1);
            QProcess app;
            launch(app, home.environment());
            QVERIFY(app.waitForStarted());
            QVERIFY(waitForSignalsCaught(app));
            clock.start();
            while (clock.elapsed() < atMs && app.state() == QProcess::Running)
                QThread::usleep(200);
            ::kill(pid_t(app.processId()), signal);
            QString output;
            const QString moment = QStringLiteral("signal %1 at %2 ms of %3 ms of start-up\n")
                                       .arg(signal)
                                       .arg(atMs)
                                       .arg(startUpMs);
            QVERIFY2(leaves(app, output), qPrintable(moment + output));
            QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(moment + output));
            QVERIFY2(app.exitCode() == 0, qPrintable(moment + output));
            QVERIFY2(engineLines(output).isEmpty(),
                qPrintable(moment + engineLines(output).join(u'\n')));
        }
    }
};

QTEST_GUILESS_MAIN(TestAppQuitDuringStartUp)
#include "tst_app_quitduringstartup.moc"
