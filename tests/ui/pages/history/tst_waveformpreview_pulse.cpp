/*
 * Plays a generated tone through WaveformPreview and checks what its button, time label and player
 * show while it plays and when the file ends. It also checks that a second press, hiding the row
 * or deselecting it cuts playing short. writeTone synthesises the audio into the rig's recordings
 * folder. Each test points a history record's audioFileURL at that file before building the
 * control or its row. The label follows the record's stored duration, not the length of the file.
 */
#include <cmath>

#include <QDir>
#include <QTest>
#include <QToolButton>

#include "dictation/WavWriter.h"
#include "history/AudioPlayerManager.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "HistoryTestData.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/history/HistoryRowView.h"
#include "ui/pages/history/WaveformPreview.h"

namespace {

// Writes int(seconds × kSampleRate) samples of a 330 Hz sine at amplitude 0.2 as a new WAV in
// folder and returns its path. If the write fails, the error text is dropped and an empty string
// comes back, which callers check with isEmpty.
QString writeTone(const QString& folder, double seconds)
{
    QList<float> samples;
    for (int i = 0; i < int(seconds * WavWriter::kSampleRate); ++i)
        samples.append(0.2f * float(std::sin(2 * M_PI * 330.0 * i / WavWriter::kSampleRate)));
    QString error;
    return WavWriter::writeNew(folder, "take", samples, &error).value_or(QString());
}

} // namespace

// The row's playback control against the test environment's PulseAudio null sink.
class TestWaveformPreviewPulse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("pulse"); }

    // Play flips the button and the label to the running time; the end of the file brings
    // back the play symbol and the record's duration.
    void playsAndResets()
    {
        HistoryRig rig;
        QVERIFY(QDir().mkpath(rig.recordings));
        // Half a second keeps the wait for the end short, while the record claims 65.4 s. The
        // label shows the claimed figure: 65 whole seconds read as 1:05.
        const QString file = writeTone(rig.recordings, 0.5);
        QVERIFY(!file.isEmpty());
        auto record = historyRecord("with sound", 0, 65.4);
        record.audioFileURL = QUrl::fromLocalFile(file);
        WaveformPreview preview(
            record.duration, record.audioFileURL, platform::Clock::system(), rig.recordings);
        preview.resize(300, 32);
        preview.show();
        QCOMPARE(preview.timeLabel()->text(), QStringLiteral("1:05"));
        QVERIFY(preview.playButton()->isEnabled());
        QCOMPARE(preview.playButton()->toolTip(), QStringLiteral("Play recording"));

        QTest::mouseClick(preview.playButton(), Qt::LeftButton);
        QVERIFY(preview.player().isPlaying());
        QCOMPARE(preview.timeLabel()->text(), QStringLiteral("0:00"));
        QCOMPARE(preview.timeLabel()->color(), NamedColor::accent);
        // The tone ends after about half a second. Ten seconds leaves room for slow playback
        // before the label text and colour are expected back.
        QTRY_VERIFY_WITH_TIMEOUT(!preview.player().isPlaying(), 10000);
        QCOMPARE(preview.timeLabel()->text(), QStringLiteral("1:05"));
        QCOMPARE(preview.timeLabel()->color(), NamedColor::secondary);
    }

    // Pressing while playing stops at once; so does hiding the control, and deselecting the
    // row removes the control with its player.
    void stopsOnPressHideAndDeselect()
    {
        HistoryRig rig;
        QVERIFY(QDir().mkpath(rig.recordings));
        // Six seconds outlasts the three presses, the hide and the deselect, so each stop comes
        // from the action and not from the file ending.
        auto record = historyRecord("long sound", 0, 6.0);
        record.audioFileURL = QUrl::fromLocalFile(writeTone(rig.recordings, 6.0));
        HistoryRowView row(record, rig.services());
        row.resize(600, 240);
        row.show();
        row.setSelected(true);
        auto* preview = row.waveform();
        QTest::mouseClick(preview->playButton(), Qt::LeftButton);
        QVERIFY(preview->player().isPlaying());
        QTest::mouseClick(preview->playButton(), Qt::LeftButton);
        QVERIFY(!preview->player().isPlaying());

        QTest::mouseClick(preview->playButton(), Qt::LeftButton);
        QVERIFY(preview->player().isPlaying());
        row.hide();
        QVERIFY(!preview->player().isPlaying());
        row.show();

        QTest::mouseClick(preview->playButton(), Qt::LeftButton);
        // A QPointer turns null when the player is destroyed, so the last check can see the player
        // go with the control instead of reading a dangling pointer.
        QPointer<AudioPlayerManager> player(&preview->player());
        QVERIFY(player->isPlaying());
        row.setSelected(false);
        QVERIFY(!row.waveform());
        QVERIFY(!player);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestWaveformPreviewPulse)
#include "tst_waveformpreview_pulse.moc"
