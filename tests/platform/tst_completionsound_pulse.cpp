#include <cmath>
#include <cstring>
#include <memory>

#include <QTest>

#include "platform/SystemSounds.h"
#include "support/HeldSink.h"
#include "support/LogCapture.h"
#include "support/PrivateSoundServer.h"
#include "support/SinkInputWatch.h"
#include "support/SinkRecording.h"

namespace {

constexpr int kRounds = 30;
// Past a start the monitor may have dropped (below), the rest of the sound as it was made.
constexpr qsizetype kCheckedFrom = platform::kPopSampleRate * 35 / 1000;

QList<float> popTemplate()
{
    const QByteArray bytes = platform::popSamples();
    QList<float> samples(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(samples.data(), bytes.constData(), size_t(bytes.size()));
    return samples;
}

struct HeardPop
{
    qsizetype end = 0;
    bool whole = false;
    double residual = 0;
};

// Each sound in the recording (a stretch of sound after 50 ms of silence), and whether it
// ends as the pop does: its last 35 ms match the pop's to within 5 % of their energy and
// nothing follows. A pop the sink never played is missing; one whose stream closed while it
// played stops short and fails the match. The first 35 ms are left out: where the sink takes
// back what it ran ahead (up to its latency, 30 ms here) to sound a new stream at once, the
// monitor cannot take back what it already passed on, and drops as much of the new sound.
QList<HeardPop> heardPops(const QList<float>& recording, const QList<float>& pop)
{
    constexpr float kLoud = 0.003f;
    const qsizetype gap = platform::kPopSampleRate / 20;
    QList<std::pair<qsizetype, qsizetype>> stretches;
    for (qsizetype i = 0; i < recording.size(); ++i) {
        if (std::abs(recording[i]) < kLoud) continue;
        if (stretches.isEmpty() || i - stretches.last().second > gap)
            stretches.append({ i, i });
        else
            stretches.last().second = i;
    }
    double tailEnergy = 0;
    for (qsizetype i = kCheckedFrom; i < pop.size(); ++i)
        tailEnergy += double(pop[i]) * pop[i];

    QList<HeardPop> heard;
    for (const auto& [first, last] : stretches) {
        HeardPop found;
        found.end = last;
        found.residual = 1e9;
        // Where the pop would start for its end to fall on the stretch's, give or take.
        for (qsizetype at = last - pop.size() - 200; at <= last - pop.size() + 200; ++at) {
            if (at + kCheckedFrom < 0 || at + pop.size() > recording.size()) continue;
            double residual = 0;
            for (qsizetype i = kCheckedFrom; i < pop.size(); ++i) {
                const double d = double(recording[at + i]) - pop[i];
                residual += d * d;
            }
            if (residual < found.residual) {
                found.residual = residual;
                found.whole = residual <= 0.05 * tailEnergy && last <= at + pop.size() + 50;
            }
        }
        found.residual /= tailEnergy;
        heard.append(found);
    }
    return heard;
}

int linesStartingWith(const LogCapture& log, const QString& start)
{
    int count = 0;
    for (const auto& line : log.lines())
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

} // namespace

// The completion sound, played as a dictation plays it, heard from the output's monitor: on
// the null sink as the test environment makes it (idle, it runs up to 2 s ahead of what it
// plays) and on one held at a latency of tens of ms by a stream that never stops.
class TestCompletionSoundPulse : public QObject
{
    Q_OBJECT
    PrivateSoundServer m_server;
    std::unique_ptr<HeldSink> m_near;

private slots:
    void initTestCase()
    {
        QCOMPARE(m_server.start(), QString());
        m_server.use();
        // A stream asking for 100 ms in all runs the sink at 30 ms.
        m_near = std::make_unique<HeldSink>(m_server.socketPath(), QStringLiteral("near"), 100);
        QCOMPARE(m_near->start(), QString());
        qInfo("near: %s", qPrintable(m_near->latency()));
    }

    void heardWholeEveryTime_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::newRow("null sink as the environment makes it") << QStringLiteral("speaker");
        QTest::newRow("sink held at tens of ms") << QStringLiteral("near");
    }
    // Each of 30 sounds is heard whole, one at a time, before its stream goes; nothing is
    // logged.
    void heardWholeEveryTime()
    {
        QFETCH(QString, sink);
        QCOMPARE(m_server.pactl({ "set-default-sink", sink }), QString());
        SinkRecording recording(m_server.socketPath(), sink, platform::kPopSampleRate);
        QVERIFY(recording.start());
        SinkInputWatch streams(m_server.socketPath());
        QVERIFY(streams.start());
        LogCapture log;

        for (int round = 0; round < kRounds; ++round) {
            platform::SystemSounds::system().play(QStringLiteral("Pop"));
            // A limit for a hang: the sound's own wait is at most the sink's 2 s and its
            // stall margin.
            QVERIFY2(QTest::qWaitFor([&] { return streams.removed() == round + 1; }, 20000),
                qPrintable(QStringLiteral("round %1").arg(round)));
            // A silence the recording tells the sounds apart by.
            QTest::qWait(100);
        }
        recording.stop();

        const auto heard = heardPops(recording.samples(), popTemplate());
        QStringList report;
        int whole = 0;
        for (const auto& pop : heard) {
            whole += pop.whole ? 1 : 0;
            report.append(QStringLiteral("%1%2")
                              .arg(pop.residual, 0, 'f', 3)
                              .arg(pop.whole ? QString() : QStringLiteral(" (cut)")));
        }
        qInfo("%s: %d of %d heard whole; residual of each: %s", qPrintable(sink), whole, kRounds,
            qPrintable(report.join(u' ')));
        QCOMPARE(whole, kRounds);
        QCOMPARE(heard.size(), kRounds);
        QCOMPARE(streams.made(), kRounds);
        QCOMPARE(streams.mostAtOnce(), 1);
        QCOMPARE(linesStartingWith(log, QStringLiteral("[SystemSounds]")), 0);
    }
};

QTEST_GUILESS_MAIN(TestCompletionSoundPulse)
#include "tst_completionsound_pulse.moc"
