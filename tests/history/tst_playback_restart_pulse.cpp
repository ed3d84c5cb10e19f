#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "dictation/WavWriter.h"
#include "history/AudioPlayerManager.h"
#include "platform/AudioDeviceBackend.h"
#include "platform/Clock.h"
#include "platform/PulsePlayback.h"
#include "platform/SystemSounds.h"
#include "platform/TerminationSignals.h"
#include "support/LogCapture.h"
#include "support/PrivateSoundServer.h"

namespace {

constexpr const char* kChildVariable = "QUILLMAR_PLAYBACK_CHILD";
constexpr int kChildStartLimitMs = 120000;

QString writeTone(const QString& folder, const QString& name, double seconds)
{
    QList<float> samples;
    for (int i = 0; i < int(seconds * WavWriter::kSampleRate); ++i)
        samples.append(0.2f * float(std::sin(2 * M_PI * 440.0 * i / WavWriter::kSampleRate)));
    QString error;
    const auto path = WavWriter::writeNew(folder, name, samples, &error);
    if (!path) qWarning() << error;
    return path.value_or(QString());
}

int linesStartingWith(const LogCapture& log, const QString& start)
{
    int count = 0;
    for (const auto& line : log.lines())
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

// The playback streams the server opens, as `pactl subscribe` reports them.
class StreamWatch
{
public:
    explicit StreamWatch(const PrivateSoundServer& server)
        : m_server(server)
    { }
    ~StreamWatch()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_server.socketPath());
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral("pactl"), { QStringLiteral("subscribe") });
        if (!m_process.waitForStarted(5000)) return false;
        // Live once it reports a change made after it started.
        const bool live = QTest::qWaitFor(
            [this] {
                m_server.pactl({ "set-sink-mute", "speaker", "toggle" });
                return read().contains("on sink #");
            },
            5000);
        m_server.pactl({ "set-sink-mute", "speaker", "0" });
        return live;
    }

    int newStreams() { return int(read().count("Event 'new' on sink-input")); }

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

// A process with the app's sound objects and its way of quitting: the device list, the
// completion sound and a History player. "play" on standard input plays a recording and the
// sound; it says "child-ready" and, at each change of the device list, "child-connected 0|1".
int playbackChild(int argc, char** argv)
{
    platform::catchTerminationSignals();
    QCoreApplication app(argc, argv);
    platform::quitOnTerminationSignals();
    platform::AudioDeviceBackend& backend = platform::AudioDeviceBackend::system();
    const QString file = qEnvironmentVariable("QUILLMAR_PLAYBACK_FILE");
    AudioPlayerManager player(platform::Clock::system(), QFileInfo(file).absolutePath());
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0) {
            input.setEnabled(false);
            return;
        }
        player.play(QUrl::fromLocalFile(file));
        platform::SystemSounds::system().play(QStringLiteral("Pop"));
    });
    QObject::connect(&backend, &platform::AudioDeviceBackend::sourcesChanged, &app, [&] {
        std::printf("child-connected %d\n", backend.isConnected() ? 1 : 0);
        std::fflush(stdout);
    });
    std::printf("child-ready\n");
    std::fflush(stdout);
    return platform::runEventLoop();
}

} // namespace

// The completion sound and History playback against a sound server of the test's own, which
// it restarts between plays: each play after the server's return reaches the server.
class TestPlaybackRestartPulse : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_recordings;
    PrivateSoundServer m_server;

private slots:
    void initTestCase()
    {
        m_recordings = m_dir.path() + QStringLiteral("/Recordings");
        QVERIFY(QDir().mkpath(m_recordings));
        QCOMPARE(m_server.start(), QString());
        m_server.use();
    }

    void init()
    {
        if (!m_server.isRunning()) QCOMPARE(m_server.start(), QString());
    }

    void soundsAndPlaybackReachARestartedServer_data()
    {
        QTest::addColumn<bool>("crash");
        QTest::newRow("killed") << true;
        QTest::newRow("told to exit") << false;
    }
    // Before and right after a restart, the sound opens a stream on the server, and a
    // recording plays to its end.
    void soundsAndPlaybackReachARestartedServer()
    {
        QFETCH(bool, crash);
        const QString path = writeTone(m_recordings, QStringLiteral("tone"), 0.4);
        QVERIFY(!path.isEmpty());
        AudioPlayerManager player(platform::Clock::system(), m_recordings);
        LogCapture log;

        for (const char* phase : { "before the restart", "after the restart" }) {
            if (QByteArray(phase) == "after the restart") {
                if (crash)
                    m_server.kill();
                else
                    m_server.exit();
                QCOMPARE(m_server.start(), QString());
            }
            StreamWatch streams(m_server);
            QVERIFY2(streams.start(), phase);
            platform::SystemSounds::system().play(QStringLiteral("Pop"));
            QVERIFY2(QTest::qWaitFor([&] { return streams.newStreams() == 1; }, 5000), phase);

            QSignalSpy progress(&player, &AudioPlayerManager::progressChanged);
            player.play(QUrl::fromLocalFile(path));
            QVERIFY2(player.isPlaying(), phase);
            QVERIFY2(QTest::qWaitFor([&] { return !player.isPlaying(); }, 10000), phase);
            QCOMPARE(streams.newStreams(), 2);
            // It ended as a file played to its end ends, not as a failure.
            QVERIFY2(progress.size() >= 2 && progress.at(progress.size() - 2).at(0) == 1.0, phase);
        }
        QCOMPARE(linesStartingWith(log, QStringLiteral("[AudioPlayerManager] Failed")), 0);
        QCOMPARE(linesStartingWith(log, QStringLiteral("[SystemSounds]")), 0);
    }

    // A server that goes away during a playback ends it; while it is away a play ends at once
    // with a log line instead of waiting, and the sound is skipped the same way.
    void aServerThatGoesAwayEndsThePlayback()
    {
        const QString path = writeTone(m_recordings, QStringLiteral("long"), 6.0);
        AudioPlayerManager player(platform::Clock::system(), m_recordings);
        LogCapture log;
        player.play(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 0, 5000);
        m_server.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        QCOMPARE(linesStartingWith(log, QStringLiteral("[AudioPlayerManager] Failed")), 1);

        player.play(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        QCOMPARE(linesStartingWith(log, QStringLiteral("[AudioPlayerManager] Failed")), 2);
        platform::SystemSounds::system().play(QStringLiteral("Pop"));
        QTRY_COMPARE_WITH_TIMEOUT(
            linesStartingWith(log, QStringLiteral("[SystemSounds] Cannot play a sound")), 1, 5000);
    }

    void aStalledServerEndsThePlaybackWithinItsLimit_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("stalled before the stream is up") << false;
        QTest::newRow("stalled while it plays") << true;
    }
    // A server that stops answering (SIGSTOP) ends the playback with a log line once it has
    // had the time to play what it holds and the margin (or the start's limit) is past, not
    // before; the player goes at once meanwhile, and the server serves the next play when it
    // comes back.
    void aStalledServerEndsThePlaybackWithinItsLimit()
    {
        QFETCH(bool, playing);
        const QString path = writeTone(m_recordings, QStringLiteral("stalled"), 4.0);
        auto player = std::make_unique<AudioPlayerManager>(platform::Clock::system(), m_recordings);
        LogCapture log;
        if (playing) {
            player->play(QUrl::fromLocalFile(path));
            QTRY_VERIFY_WITH_TIMEOUT(player->currentTime() > 0.2, 10000);
        }
        m_server.pause();
        const auto resume = qScopeGuard([this] { m_server.resume(); });
        QElapsedTimer stalled;
        stalled.start();
        if (!playing) player->play(QUrl::fromLocalFile(path));
        QVERIFY(player->isPlaying());
        // A limit for a hang: the start's 3 s, or what the server held and the 2 s margin.
        QVERIFY(QTest::qWaitFor([&] { return !player->isPlaying(); }, 30000));
        const qint64 waited = stalled.elapsed();
        const auto least = playing ? platform::PulsePlayback::kStallMargin
                                   : platform::PulsePlayback::kStartTimeout;
        QVERIFY2(waited >= least.count(), qPrintable(QString::number(waited)));
        QCOMPARE(linesStartingWith(log,
                     playing ? QStringLiteral("[AudioPlayerManager] Failed to play audio: The "
                                              "sound server stopped playing the sound")
                             : QStringLiteral("[AudioPlayerManager] Failed to play audio: The "
                                              "sound server did not answer")),
            1);

        // A play and its end while the server stays stalled: closing never waits for it.
        player->play(QUrl::fromLocalFile(path));
        QElapsedTimer closing;
        closing.start();
        player.reset();
        QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));

        m_server.resume();
        AudioPlayerManager next(platform::Clock::system(), m_recordings);
        next.play(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(next.currentTime() > 0, 10000);
        next.stop();
    }

    void aQuitAfterARestartExitsCleanly_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("nothing played after it") << "nothing";
        QTest::newRow("a recording and the sound played") << "played";
        QTest::newRow("quit during the playback") << "playing";
    }
    // A process that played before the server restarted quits on SIGTERM with exit code 0,
    // whatever it played after the restart, in every round.
    void aQuitAfterARestartExitsCleanly()
    {
        QFETCH(QString, after);
        const QString path = writeTone(m_recordings, QStringLiteral("quit"), 0.3);
        QVERIFY(!path.isEmpty());
        QStringList failures;
        for (int round = 0; round < 10; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
            env.insert(QStringLiteral("QUILLMAR_PLAYBACK_FILE"), path);
            child.setProcessEnvironment(env);
            QString output;
            const auto said = [&](const QString& text, int limitMs) {
                const auto heard = [&] {
                    output += QString::fromUtf8(child.readAllStandardOutput());
                    return output.contains(text);
                };
                return QTest::qWaitFor(
                           [&] { return heard() || child.state() == QProcess::NotRunning; },
                           limitMs)
                    && heard();
            };
            const auto childErrors
                = [&] { return QString::fromUtf8(child.readAllStandardError()).right(300); };
            child.start(QCoreApplication::applicationFilePath(), {});
            // A start shares the processor with the rest of the suite: 0.2 s on a quiet machine
            // and beside 8 busy loops, 9 s on average and up to 70 s with 32 more in the test's
            // own session (load 65). The limit guards a child that never gets going; one that
            // ended is told at once, with what it wrote.
            QVERIFY2(
                said(QStringLiteral("child-ready"), kChildStartLimitMs), qPrintable(childErrors()));
            child.write("play\n");
            QTest::qWait(500);

            if (round % 2 == 0)
                m_server.kill();
            else
                m_server.exit();
            QVERIFY2(said(QStringLiteral("child-connected 0"), 10000), qPrintable(childErrors()));
            QCOMPARE(m_server.start(), QString());
            QVERIFY2(said(QStringLiteral("child-connected 1"), 10000), qPrintable(childErrors()));
            if (after != QStringLiteral("nothing")) {
                child.write("play\n");
                QTest::qWait(after == QStringLiteral("played") ? 600 : 100);
            }

            // A child that is gone has no process to signal (and kill(0) would end the group).
            QVERIFY2(child.state() == QProcess::Running, qPrintable(childErrors()));
            ::kill(pid_t(child.processId()), SIGTERM);
            const bool ended = child.waitForFinished(10000);
            const QString errors = QString::fromUtf8(child.readAllStandardError());
            if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                failures.append(QStringLiteral("round %1: %2 %3 %4")
                                    .arg(round)
                                    .arg(ended ? QStringLiteral("ended") : QStringLiteral("hung"))
                                    .arg(child.exitStatus() == QProcess::NormalExit
                                            ? QStringLiteral("exit %1").arg(child.exitCode())
                                            : QStringLiteral("crashed"))
                                    .arg(errors.right(300)));
            if (!ended) child.kill();
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(kChildVariable)) return playbackChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestPlaybackRestartPulse test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playback_restart_pulse.moc"
