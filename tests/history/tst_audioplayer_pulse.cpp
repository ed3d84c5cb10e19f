#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "dictation/WavWriter.h"
#include "history/AudioPlayerManager.h"
#include "platform/Clock.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace {

QList<float> tone(double seconds)
{
    QList<float> samples;
    const int count = int(seconds * WavWriter::kSampleRate);
    for (int i = 0; i < count; ++i)
        samples.append(0.2f * float(std::sin(2 * M_PI * 440.0 * i / WavWriter::kSampleRate)));
    return samples;
}

QString writeTone(const QString& folder, const QString& name, double seconds)
{
    QString error;
    const auto path = WavWriter::writeNew(folder, name, tone(seconds), &error);
    if (!path) qWarning() << error;
    return path.value_or(QString());
}

// Records what the test sink plays, through its monitor, as 16 kHz mono floats.
class SinkMonitor
{
public:
    bool start()
    {
        m_parec.start(QStringLiteral("parec"),
            { QStringLiteral("--device=speaker.monitor"), QStringLiteral("--format=float32le"),
                QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                QStringLiteral("--raw"), QStringLiteral("--latency-msec=10") });
        return m_parec.waitForStarted(5000);
    }
    // Seconds in 10 ms blocks that carry a tone of at least minimumHz (by its zero crossings).
    double heardSeconds(double minimumHz)
    {
        m_parec.terminate();
        m_parec.waitForFinished(5000);
        const QByteArray bytes = m_parec.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const float*>(bytes.constData());
        const qsizetype count = bytes.size() / qsizetype(sizeof(float));
        int blocks = 0;
        for (qsizetype at = 0; at + 160 <= count; at += 160) {
            float peak = 0;
            int crossings = 0;
            for (qsizetype i = at; i < at + 160; ++i) {
                peak = std::max(peak, std::abs(samples[i]));
                if (i > at && (samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
            }
            // A tone of f Hz crosses zero 2 f times a second: f / 50 times in 10 ms.
            blocks += peak > 0.05f && crossings >= minimumHz / 50 * 0.8 ? 1 : 0;
        }
        return blocks * 0.01;
    }

private:
    QProcess m_parec;
};

int failureLines(const LogCapture& log)
{
    int count = 0;
    for (const auto& line : log.lines())
        count += line.startsWith("[AudioPlayerManager] Failed to play audio: ") ? 1 : 0;
    return count;
}

} // namespace

// Playback through the test environment's PulseAudio null sink.
class TestAudioPlayerPulse : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_recordings;
    QString m_elsewhere;

private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("pulse");
        m_recordings = m_dir.path() + "/Quillmar/Recordings";
        m_elsewhere = m_dir.path() + "/elsewhere";
        QVERIFY(QDir().mkpath(m_recordings));
        QVERIFY(QDir().mkpath(m_elsewhere));
    }

    // A recording plays to its end, reports its progress on the way and then resets.
    void playsToTheEndAndResets()
    {
        const QString path = writeTone(m_recordings, "tone", 1.5);
        QVERIFY(!path.isEmpty());
        AudioPlayerManager player(platform::Clock::system(), m_recordings);
        QSignalSpy playing(&player, &AudioPlayerManager::isPlayingChanged);
        QSignalSpy progress(&player, &AudioPlayerManager::progressChanged);

        LogCapture log;
        player.play(QUrl::fromLocalFile(path));
        QVERIFY(player.isPlaying());
        QCOMPARE(player.duration(), 1.5);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);

        QCOMPARE(playing.size(), 2);
        double furthest = 0;
        for (const auto& args : progress) {
            QVERIFY(args.at(0).toDouble() <= 1);
            furthest = std::max(furthest, args.at(0).toDouble());
        }
        // The sound server took most of the recording, not just a first chunk of it. The
        // margin is wide.
        QVERIFY2(furthest * 1.5 >= 1.0, qPrintable(QString::number(furthest * 1.5)));
        QCOMPARE(player.currentTime(), 0.0);
        QCOMPARE(player.progress(), 0.0);
        QCOMPARE(failureLines(log), 0);
    }

    // The sound server plays the whole file before the player reports the end, and the
    // progress reaches the end before it resets. The file ends in a higher tone, so that what
    // the monitor hears of the end is told apart from the rest.
    void heardToTheEnd()
    {
        QList<float> samples = tone(1.7);
        for (int i = 0; i < int(0.3 * WavWriter::kSampleRate); ++i)
            samples.append(0.2f * float(std::sin(2 * M_PI * 1760.0 * i / WavWriter::kSampleRate)));
        QString error;
        const QString path
            = WavWriter::writeNew(m_recordings, "heard", samples, &error).value_or("");
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        AudioPlayerManager player(platform::Clock::system(), m_recordings);
        QSignalSpy progress(&player, &AudioPlayerManager::progressChanged);
        SinkMonitor monitor;
        QVERIFY(monitor.start());
        QTest::qWait(300);

        player.play(QUrl::fromLocalFile(path));
        QVERIFY(player.isPlaying());
        QCOMPARE(player.duration(), 2.0);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
        QTest::qWait(500);
        const double heardEnd = monitor.heardSeconds(1500);
        qInfo("heard %.2f s of the file's last 0.30 s", heardEnd);

        QVERIFY2(heardEnd >= 0.27 && heardEnd <= 0.33, qPrintable(QString::number(heardEnd)));
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.at(progress.size() - 2).at(0).toDouble(), 1.0);
        QCOMPARE(progress.last().at(0).toDouble(), 0.0);
    }

    // Stopping ends the sound at once; a second play starts again from the beginning.
    void stopAndRestart()
    {
        const QString path = writeTone(m_recordings, "long", 5.0);
        AudioPlayerManager player(platform::Clock::system(), m_recordings);
        player.play(QUrl::fromLocalFile(path));
        QVERIFY(player.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(player.currentTime() > 0, 5000);
        player.play(QUrl::fromLocalFile(path));
        QVERIFY(player.isPlaying());
        QVERIFY(player.currentTime() < 0.5);
        player.stop();
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.currentTime(), 0.0);
        QCOMPARE(player.progress(), 0.0);
        player.stop();
        QVERIFY(!player.isPlaying());
    }

    void filesThatDoNotPlay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("outside the recordings folder") << "outside";
        QTest::newRow("link to a file outside") << "link";
        QTest::newRow("parent path out of the folder") << "dotdot";
        QTest::newRow("corrupt WAV") << "corrupt";
        QTest::newRow("not a local file") << "remote";
    }
    // Each logs one line and stays stopped: never "playing" a file that cannot play.
    void filesThatDoNotPlay()
    {
        QFETCH(QString, kind);
        const QString outside = writeTone(m_elsewhere, kind, 0.3);
        QUrl url;
        if (kind == "missing") {
            url = QUrl::fromLocalFile(m_recordings + "/gone.wav");
        } else if (kind == "outside") {
            url = QUrl::fromLocalFile(outside);
        } else if (kind == "link") {
            const QString link = m_recordings + "/link.wav";
            QVERIFY(QFile::link(outside, link));
            url = QUrl::fromLocalFile(link);
        } else if (kind == "dotdot") {
            url = QUrl::fromLocalFile(m_recordings + "/../../elsewhere/" + kind + ".wav");
        } else if (kind == "corrupt") {
            QFile file(m_recordings + "/corrupt.wav");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("RIFF\x10\0\0\0WAVEfmt garbage that is not audio", 40);
            file.close();
            url = QUrl::fromLocalFile(file.fileName());
        } else {
            url = QUrl(QStringLiteral("https://example.com/recording.wav"));
        }

        AudioPlayerManager player(platform::Clock::system(), m_recordings);
        QSignalSpy playing(&player, &AudioPlayerManager::isPlayingChanged);
        LogCapture log;
        player.play(url);
        QCOMPARE(failureLines(log), 1);
        QVERIFY(!player.isPlaying());
        QCOMPARE(playing.size(), 0);
        QCOMPARE(player.currentTime(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestAudioPlayerPulse)
#include "tst_audioplayer_pulse.moc"
