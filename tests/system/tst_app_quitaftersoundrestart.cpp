#include <csignal>

#include <cmath>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "dictation/WavWriter.h"
#include "history/TranscriptionResult.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/AppHome.h"
#include "support/PrivateSoundServer.h"
#include "support/TestEnvironment.h"

namespace {

// Hang guards, not claims of speed: a busy machine can take many seconds for a start or an exit.
constexpr int kStartGuardMs = 60000;
constexpr int kExitGuardMs = 30000;
constexpr int kStepGuardMs = 30000;

// The app's binary, its output and errors read together as they come.
class AppRun
{
public:
    AppRun() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~AppRun()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool start(const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.start(testenv::buildDir() + QStringLiteral("/src/quillmar"));
        return m_process.waitForStarted(kStartGuardMs);
    }
    QProcess& process() { return m_process; }
    const QString& output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    qsizetype mark() { return output().size(); }
    // Where `text` appears after `from` once it has; -1 if it did not within the guard.
    qsizetype waitFor(const QString& text, qsizetype from = 0, int guardMs = kStepGuardMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (output().indexOf(text, from) < 0) {
            if (waited.elapsed() > guardMs || m_process.state() == QProcess::NotRunning)
                return output().indexOf(text, from);
            m_process.waitForReadyRead(20);
        }
        return output().indexOf(text, from);
    }

private:
    QProcess m_process;
    QString m_output;
};

// What `pactl subscribe` reports of the server's playback streams.
class PlaybackStreams
{
public:
    explicit PlaybackStreams(const PrivateSoundServer& server)
        : m_server(server)
    { }
    ~PlaybackStreams()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_server.socketPath());
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral("pactl"), { QStringLiteral("subscribe") });
        if (!m_process.waitForStarted(5000)) return false;
        // Listening once it reports a change made after it started.
        const bool live = QTest::qWaitFor(
            [this] {
                m_server.pactl({ "set-sink-mute", "speaker", "toggle" });
                return read().contains(QStringLiteral("on sink #"));
            },
            10000);
        m_server.pactl({ "set-sink-mute", "speaker", "0" });
        return live;
    }
    int opened() { return int(read().count(QStringLiteral("Event 'new' on sink-input"))); }
    int closed() { return int(read().count(QStringLiteral("Event 'remove' on sink-input"))); }

private:
    const QString& read()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }

    const PrivateSoundServer& m_server;
    QProcess m_process;
    QString m_output;
};

QString runOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("failed: no end");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool xdotool(const QStringList& arguments)
{
    return !runOutput(QStringLiteral("xdotool"), arguments).startsWith(QStringLiteral("failed"));
}

// Processes of the app's binary that run with `home` as their home: none may be left.
QStringList appProcessesIn(const QString& home)
{
    const QString binary = QFileInfo(testenv::buildDir() + "/src/quillmar").canonicalFilePath();
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toLongLong() <= 0) continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != binary) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly)
            && environ.readAll().split('\0').contains(("HOME=" + home).toUtf8()))
            found.append(pid);
    }
    return found;
}

// The visible window of the process that is at least 500 pixels wide: its main window.
QString mainWindowOf(const QString& pid)
{
    const QString ids = runOutput("xdotool", { "search", "--onlyvisible", "--pid", pid });
    if (ids.startsWith("failed")) return {};
    for (const QString& id : ids.split('\n')) {
        const QString shape = runOutput("xdotool", { "getwindowgeometry", "--shell", id });
        if (shape.section("WIDTH=", 1).section('\n', 0, 0).toInt() >= 500) return id;
    }
    return {};
}

// What happens between the server's restart and the quit.
enum class Between { nothing, dictation, playback };

} // namespace

// The real application quit by a signal after the sound server was restarted under it, with
// nothing played since, after a dictation whose completion sound plays, or after a History
// playback. Each quit leaves with status 0: no abort in a libpulse loop's teardown, no core,
// nothing left running.
//
// QUILLMAR_SOUND_QUIT_ROUNDS sets the quits per case (3 by default, which keeps the test a
// few minutes on a busy machine; 10 is the full run).
class TestAppQuitAfterSoundRestart : public QObject
{
    Q_OBJECT
    // The generated model and the speech, made once; a home of its own for each case, so that
    // the History page of the playback case holds only the entry prepared for it.
    QTemporaryDir m_files;
    std::unique_ptr<AppHome> m_home;
    PrivateSoundServer m_server;
    QString m_speech; // 16 kHz float samples, as the microphone's pipe takes them

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = m_home->environment();
        env.insert(QStringLiteral("PULSE_SERVER"), "unix:" + m_server.socketPath());
        return env;
    }

    // Ended as a crash or `pactl exit` would end it, then started again as the session does.
    void restartServer(bool crash)
    {
        if (crash)
            m_server.kill();
        else
            m_server.exit();
        QCOMPARE(m_server.start(), QString());
        // The app's device list has connected to the new server.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_server.pactl({ "list", "clients" })
                             .contains(QStringLiteral("Quillmar"));
                     },
                     kStepGuardMs),
            "the app did not reconnect");
    }

    // Press, speak into the microphone, release: the completion sound plays once the text is
    // out. The quit comes right as it starts, or right after it ended.
    void dictateAndQuitAtTheSound(AppRun& app, bool afterTheSound, int signal)
    {
        PlaybackStreams streams(m_server);
        QVERIFY(streams.start());
        const qsizetype from = app.mark();
        QVERIFY(xdotool({ "keydown", "ctrl+shift+space" }));
        QVERIFY2(app.waitFor("[AudioRecorder] Recording started successfully!", from) >= 0,
            qPrintable(app.output()));
        // The pipe source drops what is written while nobody records.
        QVERIFY(!runOutput("sox",
            { "-t", "f32", "-r", "16000", "-c", "1", m_speech, "-t", "f32", "-r", "16000", "-c",
                "1", m_server.fifoPath(), "pad", "0.5", "0" })
                     .startsWith("failed"));
        QTest::qWait(500);
        QVERIFY(xdotool({ "keyup", "ctrl+shift+space" }));
        QVERIFY2(QTest::qWaitFor([&] { return streams.opened() >= 1; }, kStepGuardMs),
            qPrintable(app.output()));
        if (afterTheSound)
            QVERIFY2(QTest::qWaitFor([&] { return streams.closed() >= 1; }, kStepGuardMs),
                qPrintable(app.output()));
        ::kill(pid_t(app.process().processId()), signal);
        QVERIFY2(app.output().contains("[TranscriptionViewModel] Adding to history"),
            qPrintable(app.output()));
    }

    // The main window (a second start brings it up), the History page, its one row opened, the
    // row's play control: all by keyboard. The quit comes during the playback or right after it.
    void playFromHistoryAndQuit(AppRun& app, bool afterThePlayback, int signal)
    {
        PlaybackStreams streams(m_server);
        QVERIFY(streams.start());
        QVERIFY(showMainWindow(app));
        QVERIFY(historyPlayByKeyboard());
        QVERIFY2(QTest::qWaitFor([&] { return streams.opened() >= 1; }, kStepGuardMs),
            qPrintable(app.output()));
        if (afterThePlayback)
            QVERIFY2(QTest::qWaitFor([&] { return streams.closed() >= 1; }, kStepGuardMs),
                qPrintable(app.output()));
        ::kill(pid_t(app.process().processId()), signal);
    }

    bool showMainWindow(AppRun& app)
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(testenv::buildDir() + "/src/quillmar");
        if (!second.waitForFinished(kStartGuardMs) || second.exitCode() != 0) return false;
        const QString pid = QString::number(app.process().processId());
        QString window;
        if (!QTest::qWaitFor([&] { return !(window = mainWindowOf(pid)).isEmpty(); }, kStepGuardMs))
            return false;
        return !window.isEmpty() && xdotool({ "windowactivate", "--sync", window });
    }

    // From the window's first Tab stop: the sidebar, down to History, past the search, the
    // order and the clear button to the list's row, which Space opens; past its three view
    // modes to the play control. Space on a stop the page may gain would never delete: the
    // row's delete button comes last of all.
    static bool historyPlayByKeyboard()
    {
        return xdotool({ "key", "--delay", "80", "Tab", "Down", "Tab", "Tab", "Tab", "Tab", "space",
            "Tab", "Tab", "Tab", "Tab", "space" });
    }

    // One launch: the model loaded, the server restarted, then the case, then the signal.
    void oneQuit(Between between, int round)
    {
        constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
        const int signal = kSignals[(int(between) + round) % 3];
        const bool crash = round % 2 == 0;
        // Every pairing of the two ways the server ends with the two moments of the quit.
        const bool late = (round / 2) % 2 == 1;
        AppRun app;
        QVERIFY(app.start(environment()));
        const qsizetype up = app.waitFor("[AppDelegate] isModelLoading changed to: true");
        QVERIFY2(up >= 0, qPrintable(app.output()));
        QVERIFY2(
            app.waitFor("[AppDelegate] isModelLoading changed to: false", up, kStartGuardMs) >= 0,
            qPrintable(app.output()));
        restartServer(crash);
        if (QTest::currentTestFailed()) return;
        switch (between) {
        case Between::nothing:
            ::kill(pid_t(app.process().processId()), signal);
            break;
        case Between::dictation:
            dictateAndQuitAtTheSound(app, late, signal);
            break;
        case Between::playback:
            playFromHistoryAndQuit(app, late, signal);
            break;
        }
        if (QTest::currentTestFailed()) return;
        const QString what = QStringLiteral("case %1, round %2, signal %3, server %4: ")
                                 .arg(int(between))
                                 .arg(round)
                                 .arg(signal)
                                 .arg(crash ? "killed" : "told to exit");
        const bool left = app.process().waitForFinished(kExitGuardMs);
        QVERIFY2(left, qPrintable(what + "still running\n" + app.output()));
        QVERIFY2(app.process().exitStatus() == QProcess::NormalExit,
            qPrintable(what + "crashed\n" + app.output()));
        QVERIFY2(app.process().exitCode() == 0,
            qPrintable(what + QString::number(app.process().exitCode()) + "\n" + app.output()));
        QVERIFY2(!app.output().contains("Assertion"), qPrintable(what + app.output()));
        QVERIFY2(appProcessesIn(m_home->path()).isEmpty(), qPrintable(what + "a process is left"));
    }

private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("x11");
        QUILLMAR_REQUIRE_ENV("dbus");
        QVERIFY(m_files.isValid());
        QCOMPARE(m_server.start(), QString());
        AppHome maker;
        const QString why = maker.placeTestModel(WhisperModelVariant::tiny, testenv::buildDir());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(QFile::copy(maker.modelPath(WhisperModelVariant::tiny), m_files.filePath("model")));

        const QString wav = m_files.filePath("speech.wav");
        QVERIFY(!runOutput("espeak-ng", { "-w", wav, "Send the report by Friday." })
                     .startsWith("failed"));
        m_speech = m_files.filePath("speech.f32");
        QVERIFY(!runOutput("sox", { wav, "-t", "f32", "-r", "16000", "-c", "1", m_speech })
                     .startsWith("failed"));
    }

    // A home with the model in place, the start and completion sounds on, no release-feed
    // check, and one stored entry with a recording of its own.
    void init()
    {
        m_home = std::make_unique<AppHome>();
        AppHome& home = *m_home;
        QVERIFY(home.isValid());
        const QString model = home.modelPath(WhisperModelVariant::tiny);
        QVERIFY(QDir().mkpath(QFileInfo(model).path()));
        QVERIFY(QFile::copy(m_files.filePath("model"), model));
        home.editSettings([](UserSettings& settings) {
            settings.setSelectedModel(WhisperModelVariant::tiny);
            settings.setRecordingMode(RecordingMode::pushToTalk);
            settings.setEnableSoundEffects(true);
            settings.setPlayCompletionSound(true);
        });
        home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);

        QList<float> tone;
        for (int i = 0; i < 3 * WavWriter::kSampleRate; ++i)
            tone.append(0.2f * float(std::sin(2 * M_PI * 440.0 * i / WavWriter::kSampleRate)));
        const QString recordings = home.dataHome() + "/Quillmar/Recordings";
        QVERIFY(QDir().mkpath(recordings));
        QString error;
        const auto recording
            = WavWriter::writeNew(recordings, QStringLiteral("stored"), tone, &error);
        QVERIFY2(recording, qPrintable(error));
        TranscriptionResult entry;
        entry.id = QUuid::createUuid();
        entry.text = QStringLiteral("A stored dictation with its recording.");
        entry.timestamp = TranscriptionResult::referenceSeconds(QDateTime::currentDateTimeUtc());
        entry.duration = 3;
        entry.modelUsed = WhisperModelVariant::tiny;
        entry.audioFileURL = QUrl::fromLocalFile(*recording);
        const auto stored = TranscriptionResult::encodeList({ entry });
        QVERIFY(stored);
        QVERIFY(home.defaults().setData(QStringLiteral("transcriptionHistory"), *stored));
        home.defaults().waitForWrites();
    }

    void aQuitAfterASoundServerRestartExitsCleanly_data()
    {
        QTest::addColumn<Between>("between");
        QTest::newRow("nothing played") << Between::nothing;
        QTest::newRow("a dictation and its completion sound") << Between::dictation;
        QTest::newRow("a History playback") << Between::playback;
    }
    void aQuitAfterASoundServerRestartExitsCleanly()
    {
        QFETCH(Between, between);
        const int rounds = qEnvironmentVariableIsSet("QUILLMAR_SOUND_QUIT_ROUNDS")
            ? qEnvironmentVariableIntValue("QUILLMAR_SOUND_QUIT_ROUNDS")
            : 3;
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < rounds; ++round) {
            oneQuit(between, round);
            if (QTest::currentTestFailed()) return;
        }
        qInfo().noquote() << QStringLiteral("%1 quits, each exit 0, in %2 s")
                                 .arg(rounds)
                                 .arg(double(clock.elapsed()) / 1000, 0, 'f', 1);
    }
};

QTEST_GUILESS_MAIN(TestAppQuitAfterSoundRestart)
#include "tst_app_quitaftersoundrestart.moc"
