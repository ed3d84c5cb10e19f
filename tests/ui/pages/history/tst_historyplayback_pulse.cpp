#include <chrono>
#include <cmath>
#include <memory>

#include <QDir>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "dictation/WavWriter.h"
#include "history/AudioPlayerManager.h"
#include "support/HeldSink.h"
#include "support/LogCapture.h"
#include "support/PrivateSoundServer.h"
#include "support/SinkInputWatch.h"
#include "support/SinkRecording.h"
#include "support/WidgetTestMain.h"
#include "HistoryTestData.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/pages/history/WaveformPreview.h"

namespace {

using namespace std::chrono_literals;
using Clock = SinkRecording::Clock;

constexpr int kRate = WavWriter::kSampleRate;
constexpr double kHighSeconds = 0.2;
// A limit for a hang: the sound's own wait is at most the idle sink's 2 s, its length and the
// stall margin.
constexpr int kEndLimitMs = 20000;

// A recording that ends in a higher tone, so that what the monitor hears of its end is told
// apart from the rest.
QString writeRecording(const QString& folder, const QString& name, double lowSeconds)
{
    QList<float> samples;
    for (int i = 0; i < int(lowSeconds * kRate); ++i)
        samples.append(0.2f * float(std::sin(2 * M_PI * 440.0 * i / kRate)));
    for (int i = 0; i < int(kHighSeconds * kRate); ++i)
        samples.append(0.2f * float(std::sin(2 * M_PI * 1760.0 * i / kRate)));
    QString error;
    const auto path = WavWriter::writeNew(folder, name, samples, &error);
    if (!path) qWarning() << error;
    return path.value_or(QString());
}

// One stretch of sound in a recording, in 10 ms blocks told apart by their zero crossings.
struct Heard
{
    double lowSeconds = 0;
    double highSeconds = 0;
    qsizetype lastLoud = 0;
};

QList<Heard> heardStretches(const QList<float>& samples)
{
    constexpr qsizetype kBlock = kRate / 100;
    QList<Heard> heard;
    int quietBlocks = 100;
    for (qsizetype at = 0; at + kBlock <= samples.size(); at += kBlock) {
        float peak = 0;
        int crossings = 0;
        qsizetype lastLoud = -1;
        for (qsizetype i = at; i < at + kBlock; ++i) {
            peak = std::max(peak, std::abs(samples[i]));
            if (std::abs(samples[i]) > 0.05f) lastLoud = i;
            if (i > at && (samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
        }
        if (peak < 0.05f) {
            ++quietBlocks;
            continue;
        }
        // 30 ms of silence part two plays.
        if (quietBlocks >= 3) heard.append(Heard {});
        quietBlocks = 0;
        // A tone of f Hz crosses zero f / 50 times in 10 ms: 8.8 for the low one, 35 for the
        // high one.
        if (crossings >= 28)
            heard.last().highSeconds += 0.01;
        else if (crossings >= 6 && crossings <= 12)
            heard.last().lowSeconds += 0.01;
        heard.last().lastLoud = lastLoud;
    }
    return heard;
}

int failureLines(const LogCapture& log)
{
    int count = 0;
    for (const auto& line : log.lines())
        count += line.startsWith("[AudioPlayerManager] Failed to play audio: ") ? 1 : 0;
    return count;
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

// A History row's playback heard from the output's monitor, as a user plays it: on the null
// sink as the test environment makes it (idle, it runs up to 2 s ahead of what it plays) and
// on one held at a latency of tens of ms by a stream that never stops.
class TestHistoryPlaybackPulse : public QObject
{
    Q_OBJECT
    PrivateSoundServer m_server;
    std::unique_ptr<HeldSink> m_near;

    void useSink(const QString& sink)
    {
        QCOMPARE(m_server.pactl({ "set-default-sink", sink }), QString());
    }

    void addSinkRows()
    {
        QTest::addColumn<QString>("sink");
        QTest::newRow("null sink as the environment makes it") << QStringLiteral("speaker");
        QTest::newRow("sink held at tens of ms") << QStringLiteral("near");
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(m_server.start(), QString());
        m_server.use();
        // A stream asking for 100 ms in all runs the sink at 30 ms.
        m_near = std::make_unique<HeldSink>(m_server.socketPath(), QStringLiteral("near"), 100);
        QCOMPARE(m_near->start(), QString());
    }

    void stopShowsUntilTheEndIsHeard_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<double>("lowSeconds");
        QTest::addColumn<int>("plays");
        for (const char* sink : { "speaker", "near" }) {
            QTest::addRow("%s, 1 s, three plays", sink) << QString::fromLatin1(sink) << 0.8 << 3;
            // Longer than the start's limit and than anything the server buffers.
            QTest::addRow("%s, 5 s", sink) << QString::fromLatin1(sink) << 4.8 << 1;
        }
    }
    // The button shows ■ from the press until the recording's last sample has been heard (to
    // within 0.2 s), the whole recording is heard, and once it shows ▶ nothing of it plays.
    void stopShowsUntilTheEndIsHeard()
    {
        QFETCH(QString, sink);
        QFETCH(double, lowSeconds);
        QFETCH(int, plays);
        useSink(sink);
        HistoryRig rig;
        QVERIFY(QDir().mkpath(rig.recordings));
        auto record = historyRecord("with sound", 0, lowSeconds + kHighSeconds);
        record.audioFileURL
            = QUrl::fromLocalFile(writeRecording(rig.recordings, "take", lowSeconds));
        HistoryRowView row(record, rig.services());
        row.resize(600, 240);
        row.show();
        row.setSelected(true);
        WaveformPreview* preview = row.waveform();
        QVERIFY(preview);

        SinkRecording recording(m_server.socketPath(), sink, kRate);
        QVERIFY(recording.start());
        SinkInputWatch streams(m_server.socketPath());
        QVERIFY(streams.start());
        LogCapture log;
        QList<Clock::time_point> shownStopped;
        connect(&preview->player(), &AudioPlayerManager::isPlayingChanged, this, [&](bool playing) {
            if (!playing) shownStopped.append(Clock::now());
        });

        QStringList afterStop;
        for (int play = 0; play < plays; ++play) {
            QTest::mouseClick(preview->playButton(), Qt::LeftButton);
            QVERIFY(preview->player().isPlaying());
            QVERIFY(QTest::qWaitFor([&] { return shownStopped.size() == play + 1; }, kEndLimitMs));
            // ▶ again: the stream is gone, not left to play on.
            QTest::qWait(300);
            if (streams.live() != 0)
                afterStop.append(QStringLiteral("play %1: %2 streams 0.3 s after ▶")
                                     .arg(play)
                                     .arg(streams.live()));
            QTest::qWait(200);
        }
        recording.stop();

        const auto samples = recording.samples();
        const auto heard = heardStretches(samples);
        QCOMPARE(heard.size(), plays);
        QStringList wrong;
        for (int play = 0; play < plays; ++play) {
            const Heard& it = heard[play];
            const double early = secondsBetween(shownStopped[play], recording.arrival(it.lastLoud));
            qInfo("%s, play %d: heard %.2f s + %.2f s, ▶ %.3f s after the last sample arrived",
                qPrintable(sink), play, it.lowSeconds, it.highSeconds, -early);
            // Whole, give or take a block at each change of tone; the monitor may drop the
            // first 30 ms (the sink's latency) where the sink took back what it ran ahead to
            // sound the stream at once.
            if (std::abs(it.highSeconds - kHighSeconds) > 0.015
                || it.lowSeconds > lowSeconds + 0.015 || it.lowSeconds < lowSeconds - 0.045)
                wrong.append(QStringLiteral("play %1 heard %2 s + %3 s")
                                 .arg(play)
                                 .arg(it.lowSeconds)
                                 .arg(it.highSeconds));
            // The monitor passes on what was heard a little later (the sink's latency and the
            // recording's 10 ms blocks): ▶ may show a little before the last sample arrives
            // here, and at most 0.2 s after. That it did not show before the end was heard,
            // the whole recording heard says: its stream closes at ▶.
            if (early > 0.1 || early < -0.2)
                wrong.append(QStringLiteral("play %1: ▶ %2 s after the last sample arrived")
                                 .arg(play)
                                 .arg(-early));
        }
        QVERIFY2(afterStop.isEmpty(), qPrintable(afterStop.join(u'\n')));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QCOMPARE(streams.made(), plays);
        QCOMPARE(failureLines(log), 0);
    }

    void aNewPlayStopsWhatPlaysFirst_data() { addSinkRows(); }
    // ▶ pressed again at once after the end, ■ and ▶ in quick turns, a play while one plays:
    // never two streams of the player at once, and each press plays.
    void aNewPlayStopsWhatPlaysFirst()
    {
        QFETCH(QString, sink);
        useSink(sink);
        HistoryRig rig;
        QVERIFY(QDir().mkpath(rig.recordings));
        auto record = historyRecord("with sound", 0, 0.5 + kHighSeconds);
        record.audioFileURL = QUrl::fromLocalFile(writeRecording(rig.recordings, "take", 0.5));
        HistoryRowView row(record, rig.services());
        row.resize(600, 240);
        row.show();
        row.setSelected(true);
        WaveformPreview* preview = row.waveform();
        AudioPlayerManager& player = preview->player();
        SinkInputWatch streams(m_server.socketPath());
        QVERIFY(streams.start());
        LogCapture log;
        const auto press = [&] { QTest::mouseClick(preview->playButton(), Qt::LeftButton); };

        // ▶ the moment it shows again, three times.
        int ends = 0;
        const auto again
            = connect(&player, &AudioPlayerManager::isPlayingChanged, this, [&](bool playing) {
                  if (playing || ++ends > 3) return;
                  QMetaObject::invokeMethod(this, press, Qt::QueuedConnection);
              });
        press();
        QVERIFY(QTest::qWaitFor([&] { return ends == 4; }, 4 * kEndLimitMs));
        disconnect(again);
        QCOMPARE(streams.made(), 4);

        // ■ and ▶ as fast as a user clicks, at moments from the start to past the end.
        for (const int ms : { 0, 20, 100, 400, 900 }) {
            press();
            QVERIFY(player.isPlaying());
            QTest::qWait(ms);
            if (player.isPlaying()) press();
            QVERIFY(!player.isPlaying());
            press();
            QVERIFY(player.isPlaying());
            // A second play while one plays.
            player.play(*record.audioFileURL);
            QVERIFY(QTest::qWaitFor([&] { return !player.isPlaying(); }, kEndLimitMs));
        }
        QVERIFY(QTest::qWaitFor([&] { return streams.live() == 0; }, 5000));
        // A ■ pressed before the server made the stream leaves none; the last play of each
        // turn made one.
        QVERIFY2(streams.made() >= 4 + 5, qPrintable(QString::number(streams.made())));
        QCOMPARE(streams.mostAtOnce(), 1);
        QCOMPARE(failureLines(log), 0);
    }

    void closingAPlayingRowStopsIt_data() { addSinkRows(); }
    // Selecting another row, hiding the page and leaving it stop the sound at any moment of a
    // playback, every time: no stream of it is left. The last moments fall in the end of a
    // 5 s recording, which an output with a long buffer is still sounding after the server
    // has taken the last sample.
    void closingAPlayingRowStopsIt()
    {
        QFETCH(QString, sink);
        useSink(sink);
        HistoryRig rig;
        QVERIFY(QDir().mkpath(rig.recordings));
        auto a = historyRecord("first", 0, 4.8 + kHighSeconds);
        a.audioFileURL = QUrl::fromLocalFile(writeRecording(rig.recordings, "a", 4.8));
        auto b = historyRecord("second", 5, 1.0 + kHighSeconds);
        b.audioFileURL = QUrl::fromLocalFile(writeRecording(rig.recordings, "b", 1.0));
        rig.fixture.dictation.setTranscriptionHistory({ a, b });
        SinkInputWatch streams(m_server.socketPath());
        QVERIFY(streams.start());
        LogCapture log;

        QStringList playedOn;
        int plays = 0;
        for (const QString way : { "another row", "page hidden", "page left" }) {
            for (const int ms : { 0, 50, 300, 900, 2200, 3500, 4300 }) {
                auto view = std::make_unique<HistoryView>(rig.services());
                view->resize(700, 500);
                view->show();
                QVERIFY(QTest::qWaitForWindowExposed(view.get()));
                QTest::mouseClick(view->row(a.id), Qt::LeftButton, {}, QPoint(4, 4));
                QVERIFY(view->row(a.id)->waveform());
                QPointer<AudioPlayerManager> player(&view->row(a.id)->waveform()->player());
                QTest::mouseClick(view->row(a.id)->waveform()->playButton(), Qt::LeftButton);
                ++plays;
                QVERIFY(player->isPlaying());
                QTest::qWait(ms);
                if (way == "another row")
                    QTest::mouseClick(view->row(b.id), Qt::LeftButton, {}, QPoint(4, 4));
                else if (way == "page hidden")
                    view->hide();
                else
                    view.reset();
                QVERIFY(!player || !player->isPlaying());
                // Its stream goes at once; nothing of it sounds on.
                QTest::qWait(300);
                if (streams.live() != 0)
                    playedOn.append(QStringLiteral("%1 after %2 ms: %3 streams 0.3 s later")
                                        .arg(way)
                                        .arg(ms)
                                        .arg(streams.live()));
                view.reset();
                QVERIFY(QTest::qWaitFor([&] { return streams.live() == 0; }, kEndLimitMs));
            }
        }
        QVERIFY2(playedOn.isEmpty(), qPrintable(playedOn.join(u'\n')));
        // A row closed before the server made the stream leaves none.
        QVERIFY(streams.made() <= plays);
        QCOMPARE(streams.mostAtOnce(), 1);
        QCOMPARE(failureLines(log), 0);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestHistoryPlaybackPulse)
#include "tst_historyplayback_pulse.moc"
