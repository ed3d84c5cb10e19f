#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "platform/DBusNotificationCenter.h"
#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "support/AppHome.h"
#include "support/AppLaunch.h"
#include "support/FakeNotificationServer.h"
#include "support/TestEnvironment.h"

namespace {

// The sizes of the windows of a process that are on screen, as "WxH"; `name`, when given,
// keeps only the windows of exactly that name.
QStringList visibleWindowSizes(qint64 pid, const QString& display, const QString& name = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QProcess search;
    search.setProcessEnvironment(env);
    // --all: xdotool's default joins the conditions with "or".
    QStringList arguments { "search", "--all", "--onlyvisible", "--pid", QString::number(pid) };
    if (!name.isEmpty())
        arguments << "--name"
                  << "^" + QRegularExpression::escape(name) + "$";
    search.start("xdotool", arguments);
    search.waitForFinished(5000);
    QStringList sizes;
    for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty()) continue;
        QProcess geometry;
        geometry.setProcessEnvironment(env);
        geometry.start("xdotool", { "getwindowgeometry", QString::fromLatin1(id.trimmed()) });
        geometry.waitForFinished(5000);
        const auto match = QRegularExpression("Geometry: (\\d+x\\d+)")
                               .match(QString::fromUtf8(geometry.readAllStandardOutput()));
        if (match.hasMatch()) sizes.append(match.captured(1));
    }
    return sizes;
}

// How many windows of a process named exactly `name` are on screen, the tray icon (a small
// window of the same name) left out.
int visibleWindowsNamed(qint64 pid, const QString& display, const QString& name)
{
    int count = 0;
    for (const QString& size : visibleWindowSizes(pid, display, name))
        if (size.section('x', 0, 0).toInt() > 64) ++count;
    return count;
}

// Reads a process's output until `text` has come after `from`; where it begins, or -1.
qsizetype readUntil(
    QProcess& app, QString& output, const QString& text, qsizetype from = 0, int timeoutMs = 120000)
{
    QElapsedTimer waited;
    waited.start();
    while (output.indexOf(text, from) < 0 && waited.elapsed() < timeoutMs
        && app.state() == QProcess::Running) {
        app.waitForReadyRead(5);
        output += QString::fromUtf8(app.readAll());
    }
    output += QString::fromUtf8(app.readAll());
    return output.indexOf(text, from);
}

// Where the app that runs on `home`'s stores listens for later starts, as it noted in its lock.
QString socketOf(const AppHome& home)
{
    QFile lock(home.configHome() + "/Quillmar/quillmar.lock");
    if (!lock.open(QIODevice::ReadOnly)) return {};
    return QFile::decodeName(lock.readAll().split('\n').value(0));
}

bool hasMainWindow(const QStringList& sizes)
{
    return sizes.contains("800x600");
}

// An X server of the test's own, with nothing else on it (no tray host, no window manager).
struct BareDisplay
{
    QProcess server;
    QString name;
    BareDisplay()
    {
        server.start(
            "Xvfb", { "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp" });
        if (server.waitForReadyRead(10000))
            name = ":" + QString::fromLatin1(server.readAllStandardOutput().trimmed());
    }
    ~BareDisplay()
    {
        server.terminate();
        server.waitForFinished(5000);
    }
};

} // namespace

using namespace applaunch;

// The real binary under Xvfb: it stays up in the tray and leaves cleanly on SIGTERM.
class TestAppLifecycle : public QObject
{
    Q_OBJECT
    PreparedHomes m_homes;

    // A home whose selected model has the real base size, so that on one processor its reading
    // and warm-up take seconds; no release-feed check.
    static void prepareWithBaseModel(AppHome& home)
    {
        QVERIFY(home.isValid());
        const QString why
            = home.placeTestModel(WhisperModelVariant::base, testenv::buildDir(), "base");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        home.editSettings(
            [](UserSettings& settings) { settings.setSelectedModel(WhisperModelVariant::base); });
        home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);
        home.defaults().waitForWrites();
    }
    // Starts the app, lets it finish starting and stops it; `output` gets all it wrote.
    // Until start-up is complete and, when named, a later line has come too.
    static void startUntilInitialized(
        const QProcessEnvironment& env, QString& output, const QString& laterLine = {})
    {
        QProcess app;
        launch(app, env);
        QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += QString::fromUtf8(app.readAll())).contains("Initialization complete")
                && output.contains(laterLine),
            kStartGuardMs);
        stop(app);
        output += QString::fromUtf8(app.readAll());
    }

private slots:
    void initTestCase()
    {
        const QString why = m_homes.makeModel();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // SIGINT is Ctrl+C in the terminal scripts/run keeps.
    void staysUpAndQuitsOnTerm_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void staysUpAndQuitsOnTerm()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QFETCH(int, signal);
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;

        QProcess app;
        QString output;
        QVERIFY2(launchUntilUp(app, home.environment(), output), qPrintable(output));
        // Still running after a while: nothing made it exit on its own.
        QVERIFY(!app.waitForFinished(1500));
        QCOMPARE(app.state(), QProcess::Running);
        ::kill(pid_t(app.processId()), signal);
        QVERIFY2(leaves(app, output), qPrintable(output));
        QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(output));
        QCOMPARE(app.exitCode(), 0);
    }

    // A session that ends right after starting the app (a log-out, a service manager) gets a
    // clean exit wherever the signal lands in the start-up, not death by the default action.
    // Past the dynamic loader (nothing of ours runs there), the moments are counted from the
    // load of Qt's X11 platform plugin, inside the application object's construction.
    void aTermDuringStartUpLeavesCleanly_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("pendingAtStart");
        // Left blocked by the launcher: already pending when main begins.
        QTest::newRow("pending at start") << 0 << true;
        QTest::newRow("connecting to the display") << 0 << false;
        QTest::newRow("display + 150 ms") << 150 << false;
        QTest::newRow("display + 400 ms") << 400 << false;
    }
    void aTermDuringStartUpLeavesCleanly()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QFETCH(int, delayMs);
        QFETCH(bool, pendingAtStart);
        for (int attempt = 0; attempt < 3; ++attempt) {
            AppHome home;
            m_homes.prepare(home);
            if (QTest::currentTestFailed()) return;
            QProcess app;
            app.setProcessEnvironment(home.environment());
            app.setProcessChannelMode(QProcess::MergedChannels);
            if (pendingAtStart) {
                app.setChildProcessModifier([] {
                    sigset_t set;
                    sigemptyset(&set);
                    sigaddset(&set, SIGTERM);
                    sigprocmask(SIG_BLOCK, &set, nullptr);
                    raise(SIGTERM);
                });
            }
            app.start(testenv::buildDir() + "/src/quillmar");
            QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
            if (!pendingAtStart) {
                QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
                QElapsedTimer waited;
                waited.start();
                bool loaded = false;
                while (!loaded && waited.elapsed() < kStartGuardMs
                    && app.state() == QProcess::Running) {
                    if (maps.open(QIODevice::ReadOnly)) {
                        loaded = maps.readAll().contains("libqxcb");
                        maps.close();
                    }
                    if (!loaded) QThread::usleep(500);
                }
                QVERIFY2(loaded, "the X11 platform plugin was never loaded");
                if (delayMs > 0) QThread::msleep(delayMs);
                app.terminate();
            }
            QString output;
            QVERIFY2(leaves(app, output), qPrintable(output));
            QVERIFY2(app.exitStatus() == QProcess::NormalExit,
                qPrintable(QStringLiteral("attempt %1 died by a signal\n").arg(attempt) + output));
            QCOMPARE(app.exitCode(), 0);
            // Caught before anything of the start-up ran: it starts nothing it must then stop
            // (on a crowded machine the rest of the start-up took seconds before the quit).
            if (pendingAtStart)
                QVERIFY2(!output.contains("applicationDidFinishLaunching"), qPrintable(output));
        }
    }

    // A quit during the model's warm-up does not wait for it: the engine stops inside its
    // graphs and the app leaves with status 0 long before the warm-up would have ended. A model
    // of the real base size on one processor, so that the warm-up takes seconds; "long before"
    // is measured against a whole warm-up of this machine at this moment.
    void aQuitDuringTheWarmUpDoesNotWaitForIt()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        AppHome home;
        prepareWithBaseModel(home);
        if (QTest::currentTestFailed()) return;
        const QString warming = "[WhisperRecognizer] Warming up";
        const QString loaded = "[WhisperRecognizer] Loaded";

        qint64 wholeMs = 0;
        {
            QProcess app;
            onOneProcessor(app);
            launch(app, home.environment());
            QVERIFY(app.waitForStarted());
            QString output;
            const qsizetype began = readUntil(app, output, warming);
            QVERIFY2(began >= 0, qPrintable(output));
            QElapsedTimer clock;
            clock.start();
            QVERIFY2(readUntil(app, output, loaded, began) >= 0, qPrintable(output));
            wholeMs = clock.elapsed();
            stop(app);
        }

        constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
        for (int round = 0, missed = 0; round < 3; ++round) {
            QProcess app;
            onOneProcessor(app);
            launch(app, home.environment());
            QVERIFY(app.waitForStarted());
            QString output;
            QVERIFY2(readUntil(app, output, warming) >= 0, qPrintable(output));
            // At its start, a quarter and half-way through.
            const qint64 atMs = (wholeMs * round / 4) >> missed;
            QThread::msleep(ulong(atMs));
            while (app.waitForReadyRead(5))
                output += QString::fromUtf8(app.readAll());
            if (output.contains(loaded)) {
                // On a busy machine a warm-up may take half as long as the one measured: this
                // one ended before the moment, so the round is tried again earlier.
                stop(app);
                qInfo("the warm-up ended before %lld ms: again, earlier", atMs);
                QVERIFY2(++missed < 4, "every warm-up ended before the signal");
                --round;
                continue;
            }
            QElapsedTimer clock;
            clock.start();
            ::kill(pid_t(app.processId()), kSignals[round]);
            QVERIFY2(leaves(app, output), qPrintable(output));
            const qint64 exitMs = clock.elapsed();
            const QString times
                = QStringLiteral("signal %1 at %2 ms of a %3 ms warm-up: gone %4 ms later\n")
                      .arg(kSignals[round])
                      .arg(atMs)
                      .arg(wholeMs)
                      .arg(exitMs);
            QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(times + output));
            QVERIFY2(app.exitCode() == 0, qPrintable(times + output));
            QVERIFY2(!output.contains(loaded), qPrintable(times + output));
            // The terminal reads why the warm-up ended, in the app's words, and not the
            // engine's failure to encode.
            QVERIFY2(
                engineLines(output).isEmpty(), qPrintable(times + engineLines(output).join(u'\n')));
            QVERIFY2(output.count("[WhisperRecognizer] Warm-up stopped: Quillmar is quitting") == 1,
                qPrintable(times + output));
#ifndef QUILLMAR_SANITIZED
            // Under the sanitizers the exit's leak check scans a heap holding the model, on a
            // processor shared with the other sanitized tests.
            QVERIFY2(exitMs < wholeMs / 3, qPrintable(times + output));
#endif
        }
    }

    // A model load under way when the quit comes is stopped before the model is read whole:
    // the quit does not wait for a load nobody will use. The terminal reads that in one line
    // of the app's, never the engine's refusal of the incomplete model, which a user would
    // take for a broken model. A model of the real base size on one processor, so that its
    // reading takes a while; the signal comes as the load is requested.
    void aLoadAtTheQuitIsStoppedBeforeItEnds()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        AppHome home;
        prepareWithBaseModel(home);
        if (QTest::currentTestFailed()) return;
        // Where the read was when the quit stopped it.
        const QRegularExpression stopped("^\\[WhisperRecognizer\\] Loading .* stopped at "
                                         "(\\d+)% of the file: Quillmar is quitting$",
            QRegularExpression::MultilineOption);

        int telling = 0;
        for (int round = 0; round < 8 && telling < 3; ++round) {
            QProcess app;
            onOneProcessor(app);
            launch(app, home.environment());
            QVERIFY(app.waitForStarted());
            QString output;
            QVERIFY2(readUntil(app, output, "[AppDelegate] isModelLoading changed to: true") >= 0,
                qPrintable(output));
            app.terminate();
            QVERIFY2(leaves(app, output), qPrintable(output));
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), 0);
            QVERIFY2(output.contains("[Quillmar] Exiting"), qPrintable(output));
            QVERIFY2(engineLines(output).isEmpty(), qPrintable(engineLines(output).join(u'\n')));
            QVERIFY2(output.count(stopped) <= 1, qPrintable(output));
            // A round whose load had read the model whole, or had not begun, tells nothing.
            const auto stop = stopped.match(output);
            qInfo("round %d: %s", round,
                stop.hasMatch() ? qPrintable(stop.captured(1) + "% read at the quit")
                                : "no load under way at the quit");
            if (!stop.hasMatch() || stop.captured(1).toInt() >= 100) continue;
            ++telling;
            QVERIFY2(!output.contains("[WhisperRecognizer] Warming up"), qPrintable(output));
        }
        QVERIFY2(telling > 0, "the quit never came while the model was being read");
    }

    // A model file the engine cannot run (f32 weights: its convolution takes only f16) is
    // refused when it is checked, with the reason in the log, instead of aborting the process
    // at the warm-up; the app stays up and quits cleanly.
    void aModelTheEngineCannotRunIsRefused()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        QProcess maker;
        maker.start(testenv::buildDir() + "/tools/quillmar-make-test-model",
            { "mini", home.modelPath(WhisperModelVariant::tiny), "--type", "f32" });
        QVERIFY(maker.waitForFinished(60000));
        QCOMPARE(maker.exitCode(), 0);

        QProcess app;
        launch(app, home.environment());
        QVERIFY(app.waitForStarted());
        QString output;
        QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(app.readAll()))
                                     .contains("all f32, which this speech engine cannot run")
                || app.state() != QProcess::Running,
            kStartGuardMs);
        // Past the point where the warm-up would have run.
        QTest::qWait(1000);
        output += QString::fromUtf8(app.readAll());
        QVERIFY2(app.state() == QProcess::Running, qPrintable(output));
        stop(app);
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    // On a Wayland session the shortcut reaches only X11 windows and pasting is off: the log
    // says so once at start, with what to do, and a dialog at start tells the user, once; an
    // X11 session hears nothing of it.
    void waylandSessionIsExplainedOnce_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<int>("warnings");
        QTest::newRow("wayland") << "wayland" << 1;
        QTest::newRow("x11") << "x11" << 0;
    }
    void waylandSessionIsExplainedOnce()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QFETCH(QString, session);
        QFETCH(int, warnings);
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        QProcessEnvironment env = home.environment();
        env.insert("XDG_SESSION_TYPE", session);
        // A Wayland session names its compositor; Qt would look for its Wayland plugin first.
        if (session == "wayland") env.insert("WAYLAND_DISPLAY", "wayland-quillmar-test");
        QProcess app;
        launch(app, env);
        QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
        QString output;
        // The permission check runs after start-up is complete.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += QString::fromUtf8(app.readAll())).contains("[AppDelegate] Fully granted:"),
            kStartGuardMs);
        // The dialog the log line announces is on screen, and only one.
        const QString display = qEnvironmentVariable("DISPLAY");
        const QString alert = QStringLiteral("Quillmar");
        if (warnings)
            QTRY_COMPARE_WITH_TIMEOUT(
                visibleWindowsNamed(app.processId(), display, alert), 1, kStartGuardMs);
        QTest::qWait(1000);
        QCOMPARE(visibleWindowsNamed(app.processId(), display, alert), warnings);
        stop(app);
        output += QString::fromUtf8(app.readAll());

        const QString line = "[Quillmar] Wayland session: the global shortcut fires only while an "
                             "X11 (XWayland) window has the focus";
        QCOMPARE(int(output.count(line)), warnings);
        if (warnings) QVERIFY(output.contains("\"GNOME on Xorg\""));
        // The line and the paste agree: in a Wayland session pasting is off, as it says.
        QCOMPARE(output.contains("automatic pasting is off"), bool(warnings));
        QVERIFY2(output.contains(QStringLiteral("[AppDelegate] Accessibility permission: %1")
                                     .arg(warnings ? "false" : "true")),
            qPrintable(output));
        QCOMPARE(
            output.contains("Accessibility not granted - showing instructions..."), bool(warnings));
        // The first paste does not show the same dialog again.
        QCOMPARE(home.defaults().boolean("hasAskedAccessibilityPermission").value_or(false),
            bool(warnings));
        // The app asks for X11 itself: Qt never reports a Wayland plugin it could not find.
        QVERIFY2(!output.contains("qt.qpa"), qPrintable(output));
    }

    // A platform the user chose stays theirs.
    void theUsersPlatformChoiceStands()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        QProcessEnvironment env = home.environment();
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("WAYLAND_DISPLAY", "wayland-quillmar-test");
        env.insert("QT_QPA_PLATFORM", "wayland;xcb");
        QString output;
        startUntilInitialized(env, output);
        if (QTest::currentTestFailed()) return;
        // Qt tried the Wayland plugin first, as the user asked.
        QVERIFY2(output.contains("qt.qpa.plugin"), qPrintable(output));
    }

    // One instance per user's stores: a second start shows the running one's main window and
    // leaves with status 0, without a second tray icon, whatever its session folder. Also
    // without a private session folder, when another user has made the shared temporary one
    // first.
    void aSecondStartShowsTheFirst_data()
    {
        QTest::addColumn<QString>("first"); // the first start's session folder
        QTest::addColumn<QString>("second"); // the second start's
        QTest::newRow("session folder") << "own"
                                        << "own";
        QTest::newRow("second start without one (su, sudo, cron, env -i)") << "own"
                                                                           << "none";
        QTest::newRow("second start in another session") << "own"
                                                         << "another";
        QTest::newRow("none, another user's temporary one") << "none"
                                                            << "none";
    }
    void aSecondStartShowsTheFirst()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QFETCH(QString, first);
        QFETCH(QString, second);
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        QTemporaryDir tmp;
        const auto environment = [&](const QString& session) {
            QProcessEnvironment env = home.environment();
            if (session == "none") {
                env.remove("XDG_RUNTIME_DIR");
                env.insert("TMPDIR", tmp.path());
            } else if (session == "another") {
                const QString folder = tmp.filePath("another");
                QDir().mkpath(folder);
                QFile::setPermissions(
                    folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                env.insert("XDG_RUNTIME_DIR", folder);
            }
            return env;
        };
        if (first == "none") {
            if (::geteuid() != 0) QSKIP("needs a folder of another user's");
            const QString hostile = tmp.filePath(
                "runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
            QVERIFY(QDir().mkpath(hostile));
            QCOMPARE(::chown(QFile::encodeName(hostile).constData(), 65534, 65534), 0);
        }
        QProcess running;
        QString output;
        QVERIFY2(launchUntilUp(running, environment(first), output), qPrintable(output));
        const QString display = qEnvironmentVariable("DISPLAY");
        QVERIFY(!hasMainWindow(visibleWindowSizes(running.processId(), display)));

        QProcess later;
        launch(later, environment(second));
        QString said;
        QVERIFY2(leaves(later, said), qPrintable(said));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        QVERIFY2(said.contains("[Quillmar] Already running, asking it to show its window"),
            qPrintable(said));
        QTRY_VERIFY_WITH_TIMEOUT(
            hasMainWindow(visibleWindowSizes(running.processId(), display)), 10000);
        if (first == "none")
            QCOMPARE(QFileInfo(socketOf(home)).path(), home.stateHome() + "/Quillmar/instance");
        stop(running);
    }

    // A copy that does not answer (stopped: a suspended job, a debugger) is never replaced: a
    // start meanwhile says so in a notification and leaves with status 1. Resumed, the copy is
    // the only one, serves the next start, and does not act on the requests of the starts that
    // gave up, also not on one it had greeted before it stopped.
    void aStoppedCopyIsNeverReplaced()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QUILLMAR_REQUIRE_ENV("dbus");
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        NotificationServer notifications;
        QProcess first;
        QString output;
        QVERIFY2(launchUntilUp(first, home.environment(), output), qPrintable(output));
        const pid_t pid = pid_t(first.processId());
        // A start that it greeted just before it stopped, and that gives up while it is stopped.
        QLocalSocket asker;
        asker.connectToServer(socketOf(home));
        QVERIFY(asker.waitForConnected(5000));
        QTRY_VERIFY_WITH_TIMEOUT(asker.canReadLine(), kExitGuardMs);
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        asker.write("show\n");
        QVERIFY(asker.waitForBytesWritten(5000));

        QProcess second;
        launch(second, home.environment());
        // The notification server lives on this thread: the wait must let it answer.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, kExitGuardMs);
        const QString said = QString::fromUtf8(second.readAll());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(said.contains(QStringLiteral("[Quillmar] Quillmar is already running (process "
                                              "%1) but not responding: not starting a second "
                                              "copy")
                                   .arg(pid)),
            qPrintable(said));
        QVERIFY2(!said.contains("Initialization complete"), qPrintable(said));
        QCOMPARE(notifications.object.calls.size(), 1);
        QCOMPARE(notifications.object.calls.first().summary, QString("Quillmar - Not Responding"));
        QCOMPARE(notifications.object.calls.first().body,
            QStringLiteral("Quillmar is already running but not responding. Wait a moment and "
                           "start it again, or end the running Quillmar (process %1) first.")
                .arg(pid));
        // Also where a start from a terminal or a script is read.
        QVERIFY2(said.contains(notifications.object.calls.first().body), qPrintable(said));

        asker.abort();
        QCOMPARE(::kill(pid, SIGCONT), 0);
        // Once it greets a caller that came after one it greeted since it resumed, it has been
        // through what was queued while it stopped.
        for (int round = 0; round < 2; ++round) {
            QLocalSocket probe;
            probe.connectToServer(socketOf(home));
            QVERIFY(probe.waitForConnected(5000));
            QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), kExitGuardMs);
        }
        const QString display = qEnvironmentVariable("DISPLAY");
        QVERIFY(!hasMainWindow(visibleWindowSizes(first.processId(), display)));

        QProcess third;
        launch(third, home.environment());
        QString thirdSaid;
        QVERIFY2(leaves(third, thirdSaid), qPrintable(thirdSaid));
        QCOMPARE(third.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            hasMainWindow(visibleWindowSizes(first.processId(), display)), 10000);
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    // A running copy that cannot be reached (its socket was removed, as with a session folder
    // removed at a logout while the copy ran on in a terminal multiplexer) is never replaced
    // either: the start names it, in a notification and on standard error, and leaves with 1.
    void aCopyThatCannotBeReachedIsNamed()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QUILLMAR_REQUIRE_ENV("dbus");
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        NotificationServer notifications;
        QProcess first;
        QString output;
        QVERIFY2(launchUntilUp(first, home.environment(), output), qPrintable(output));
        const pid_t pid = pid_t(first.processId());
        const QString socket = socketOf(home);
        QVERIFY(QFile::remove(socket));

        QProcess second;
        launch(second, home.environment());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, kExitGuardMs);
        const QString said = QString::fromUtf8(second.readAll());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(said.contains(QStringLiteral("[Quillmar] Quillmar is already running (process "
                                              "%1) but cannot be reached (%2: ")
                                   .arg(pid)
                                   .arg(socket)),
            qPrintable(said));
        QVERIFY2(!said.contains("Initialization complete"), qPrintable(said));
        // The running copy may have said things of its own meanwhile.
        QStringList told;
        for (const auto& call : notifications.object.calls)
            if (call.summary == "Quillmar - Not Responding") told << call.body;
        const QString body = QStringLiteral("Quillmar is already running but cannot be reached "
                                            "to show its window. Use that Quillmar, or end it "
                                            "(process %1) first.")
                                 .arg(pid);
        QCOMPARE(told, QStringList { body });
        QVERIFY2(said.split('\n').contains(body), qPrintable(said));
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    // Without a notification server the start says it in a dialog, which the user closes, a
    // quit ends, or which closes itself when nobody answers it: a start from a script or from
    // autostart never waits for a person. The message is on standard error in every case.
    void withoutNotificationsADialogSaysIt_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("answered") << "answered";
        QTest::newRow("quit meanwhile") << "quit";
        QTest::newRow("nobody there") << "nobody";
    }
    void withoutNotificationsADialogSaysIt()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QFETCH(QString, end);
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        QProcess first;
        QString output;
        QVERIFY2(launchUntilUp(first, home.environment(), output), qPrintable(output));
        const pid_t pid = pid_t(first.processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);

        // Its errors apart from its log.
        QProcess second;
        second.setProcessEnvironment(home.environment());
        second.start(testenv::buildDir() + "/src/quillmar");
        const QString display = qEnvironmentVariable("DISPLAY");
        QTRY_VERIFY_WITH_TIMEOUT(
            visibleWindowsNamed(second.processId(), display, "Quillmar - Not Responding") == 1,
            kExitGuardMs);
        if (end == "quit") {
            second.terminate();
        } else if (end == "answered") {
            // Return through the keyboard as a whole, not sent to the dialog's window: the app
            // leaves on the press, and a release aimed at the gone window fails and leaves
            // Return held down, repeating into every later test on this display.
            QCOMPARE(QProcess::execute("xdotool",
                         { "search", "--all", "--sync", "--onlyvisible", "--pid",
                             QString::number(second.processId()), "--name",
                             "^Quillmar - Not Responding$", "windowactivate", "--sync" }),
                0);
            QCOMPARE(QProcess::execute("xdotool", { "key", "--clearmodifiers", "Return" }), 0);
        }
        // Left alone, the dialog closes itself after half a minute.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning,
            end == "nobody" ? 30000 + kExitGuardMs : kExitGuardMs);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QString said = QString::fromUtf8(second.readAllStandardOutput());
        QVERIFY2(said.contains("but not responding"), qPrintable(said));
        const QString errors = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(errors.split('\n').contains(
                     QStringLiteral("Quillmar is already running but not responding. Wait a "
                                    "moment and start it again, or end the running Quillmar "
                                    "(process %1) first.")
                         .arg(pid)),
            qPrintable(errors));
        ::kill(pid, SIGCONT);
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    // A start right after a quit comes up once the old copy is gone: it never reports the
    // copy that is quitting as one that does not respond, nor runs beside it.
    void aStartRightAfterAQuitComesUp()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        QProcess first;
        QString output;
        QVERIFY2(launchUntilUp(first, home.environment(), output), qPrintable(output));
        first.terminate();
        QProcess second;
        launch(second, home.environment());
        QVERIFY2(leaves(first, output), qPrintable(output));
        QCOMPARE(first.exitCode(), 0);
        QString said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += QString::fromUtf8(second.readAll())).contains("Initialization complete"),
            kStartGuardMs);
        QVERIFY2(!said.contains("not responding"), qPrintable(said));
        stop(second);
    }

    // From ssh or a pure Wayland session: one line that says what is missing, status 1.
    void withoutADisplayItSaysSo()
    {
        AppHome home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = home.environment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(testenv::buildDir() + "/src/quillmar");
        QVERIFY(app.waitForFinished(15000));
        const QString errors = QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        QCOMPARE(errors,
            QString("Quillmar needs an X11 display (or XWayland), and none could be opened: start "
                    "it inside a graphical session.\n"));
    }

    // No tray host at start: the main window opens; the icon appears once a tray starts.
    void withoutATrayTheMainWindowOpens()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        BareDisplay bare;
        QVERIFY(!bare.name.isEmpty());
        AppHome home;
        m_homes.prepare(home);
        if (QTest::currentTestFailed()) return;
        QProcessEnvironment env = home.environment();
        env.insert("DISPLAY", bare.name);
        QProcess app;
        QString output;
        QVERIFY2(launchUntilUp(app, env, output), qPrintable(output));
        QVERIFY2(output.contains("[AppDelegate] No system tray available"), qPrintable(output));
        QTRY_VERIFY_WITH_TIMEOUT(
            hasMainWindow(visibleWindowSizes(app.processId(), bare.name)), 10000);
        QVERIFY(!visibleWindowSizes(app.processId(), bare.name).contains("22x22"));

        QProcess tray;
        QProcessEnvironment trayEnv = QProcessEnvironment::systemEnvironment();
        trayEnv.insert("DISPLAY", bare.name);
        tray.setProcessEnvironment(trayEnv);
        tray.start("trayer",
            { "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24" });
        QVERIFY(tray.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            visibleWindowSizes(app.processId(), bare.name).contains("22x22"), 10000);
        stop(app);
        tray.terminate();
        tray.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
