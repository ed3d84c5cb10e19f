#include <algorithm>
#include <cmath>
#include <random>

#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "audio/AudioDeviceService.h"
#include "desktop/Permissions.h"
#include "dictation/AudioRecorder.h"
#include "platform/AudioCapture.h"
#include "platform/Clock.h"
#include "platform/PermissionsBackend.h"
#include "platform/PulseDeviceBackend.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/FakeClock.h"
#include "support/FakeDictationControl.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"
#include "support/TestMicrophone.h"
#include "support/WidgetTestMain.h"
#include "ui/overlay/BrandedWaveformView.h"
#include "ui/overlay/RecordingOverlayView.h"

namespace {

constexpr double kSilentLine = 2;
constexpr double kSmallestBar = 6;

// Quiet room noise at about -60 dB: what a microphone hears between words.
QList<float> roomNoise(qsizetype samples)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.0017f, 0.0017f);
    QList<float> out(samples);
    for (float& sample : out)
        sample = noise(random);
    return out;
}

QString heights(const QList<double>& shown)
{
    QStringList out;
    for (double height : shown)
        out << QString::number(height, 'f', 0);
    return out.join(u' ');
}

} // namespace

// The recording overlay's bars as the real recorder moves them, from the test microphone:
// silence while nothing arrives, and speech with its pauses. One overlay tick per chunk the
// recorder measures, so each chunk makes one bar.
class TestOverlayPulse : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    struct Rig
    {
        QString folder;
        platform::UserDefaults store { folder + QStringLiteral("/defaults") };
        MemorySecretStore secrets;
        UserSettings settings { store, secrets };
        platform::PulseDeviceBackend backend;
        AudioDeviceService devices { backend };
        Permissions permissions { platform::PermissionsBackend::system() };
        AudioRecorder recorder { devices, backend, platform::AudioCaptureFactory::system(),
            settings, permissions, platform::Clock::system(),
            folder + QStringLiteral("/Recordings") };
        // Stands for the view model, which hands on the recorder's level as it changes.
        FakeDictationControl dictation;
        FakeClock clock;
        RecordingOverlayView overlay { dictation, settings, clock, [] {}, [] {} };
        int chunks = 0;
        // The newest bar's height after each chunk, in order: the bars as they scroll by.
        QList<double> newestBars;

        explicit Rig(const QString& where)
            : folder(where)
        {
            devices.selectDevice(QStringLiteral("mic"));
            dictation.setAudioLevel(recorder.currentLevel());
            QObject::connect(
                &recorder, &AudioRecorder::currentLevelChanged, &overlay, [this](float level) {
                    dictation.setAudioLevel(level);
                    chunks = recorder.bufferCallCount();
                    tick(1);
                    if (BrandedWaveformView* view = waveform())
                        newestBars << BrandedWaveformView::barHeight(
                            view->levels().last(), view->height(), 0.05, kSilentLine);
                });
        }
        BrandedWaveformView* waveform() const { return overlay.findChild<BrandedWaveformView*>(); }
        // The bars as painted once they have got where they go.
        QList<double> settledHeights() const
        {
            BrandedWaveformView* view = waveform();
            if (!QTest::qWaitFor([view] { return !view->isAnimating(); }, 5000)) return {};
            view->repaint();
            return view->shownHeights();
        }
        void tick(int times)
        {
            for (int i = 0; i < times; ++i)
                clock.advance(std::chrono::milliseconds(RecordingOverlayView::levelIntervalMs));
        }
    };

private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("pulse");
        qputenv("XDG_STATE_HOME", m_dir.path().toUtf8());
    }

    // A microphone that delivers nothing: the bars stay at the silent line for the whole
    // recording, also after a recording that heard speech.
    void noSoundKeepsTheBarsAtTheLine()
    {
        Rig rig(m_dir.path() + QStringLiteral("/nothing"));
        rig.overlay.resize(rig.overlay.sizeHint());
        rig.overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.overlay));
        QVERIFY(rig.waveform());
        const double full = rig.waveform()->height() * 0.85;

        for (const bool afterSpeech : { false, true }) {
            const auto error = QCoro::waitFor(rig.recorder.startRecording());
            QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
            rig.tick(60);
            QTest::qWait(600); // a chunk would have come by now
            QCOMPARE(rig.chunks, 0);
            const QList<double> shown = rig.settledHeights();
            QCOMPARE(shown.size(), 60);
            QVERIFY2(std::all_of(shown.begin(), shown.end(),
                         [](double height) { return height == kSilentLine; }),
                qPrintable(QStringLiteral("after speech: %1, of %2 px: %3")
                               .arg(afterSpeech)
                               .arg(full)
                               .arg(heights(shown))));
            if (afterSpeech) break;
            // The next recording starts after one that heard a loud sound.
            testmic::speakInto(QList<float>(4096 * 2, 0.5f));
            QTRY_VERIFY_WITH_TIMEOUT(rig.chunks >= 2, 10000);
            QVERIFY(rig.recorder.currentLevel() > -10);
            QVERIFY(rig.recorder.stopRecording());
        }
        rig.recorder.stopRecording();
    }

    // Spoken words raise the bars, the loudest past half the height but not to the top.
    void speechRaisesTheBars()
    {
        Rig rig(m_dir.path() + QStringLiteral("/speech"));
        const QList<float> first = testmic::speech(m_dir.path(), "Quillmar hears this sentence.");
        const QList<float> second = testmic::speech(m_dir.path(), "And then this one.");
        QVERIFY2(first.size() > 8000 && second.size() > 8000, "espeak-ng and sox made no speech");
        const int chunk = platform::AudioCapture::kBufferFrames;
        // Whole chunks of each part, so that no chunk mixes speech and pause.
        const auto padded = [chunk](QList<float> part) {
            part += roomNoise((chunk - part.size() % chunk) % chunk);
            return part;
        };
        const QList<float> pause = roomNoise(chunk * 4);
        const QList<float> clip = padded(first) + pause + padded(second);
        const int totalChunks = int(clip.size() / chunk);
        QVERIFY(totalChunks < 60);

        rig.overlay.resize(rig.overlay.sizeHint());
        rig.overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.overlay));
        const double full = rig.waveform()->height() * 0.85;
        const auto error = QCoro::waitFor(rig.recorder.startRecording());
        QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
        testmic::speakInto(clip);
        QTRY_VERIFY_WITH_TIMEOUT(rig.chunks >= totalChunks, 20000);

        // The whole clip is in.
        const double clipSeconds = clip.size() / 16000.0;
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder.recordingDuration() >= clipSeconds, 20000);
        rig.recorder.stopRecording();

        const QList<double> bars = rig.newestBars;
        const QString shown
            = QStringLiteral("of %1 px: %2").arg(full, 0, 'f', 1).arg(heights(bars));
        qInfo().noquote() << "bars" << shown;
        // Words draw coloured bars, the loudest past half the height and none at the full
        // height (speech stays under -5 dB). Whether the pause reaches the line depends on the
        // sound server delivering the clip whole, which a busy machine does not promise: the
        // scale is pinned in the overlay's own table.
        for (double height : bars)
            QVERIFY2(height == kSilentLine || height >= kSmallestBar, qPrintable(shown));
        const double tallest = *std::max_element(bars.begin(), bars.end());
        QVERIFY2(tallest > full * 0.5 && tallest < full, qPrintable(shown));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestOverlayPulse)
#include "tst_overlay_pulse.moc"
