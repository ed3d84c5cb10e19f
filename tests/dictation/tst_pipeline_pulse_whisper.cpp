/*
 * Runs one whole dictation: speech from testmic is played into the PulseAudio test microphone,
 * recorded by AudioRecorder, transcribed by WhisperService on a freshly written model, run through
 * TextProcessor and pasted to a fake clipboard. Every service is built on the stack and handed to
 * TranscriptionViewModel. The calls must come in order: load the model, start recording, feed the
 * audio, then stop. The downloader and AI service point at a local HTTP server, and its request
 * log shows whether any model file was fetched.
 */
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "TestModelWriter.h"
#include "audio/AudioDeviceService.h"
#include "dictation/AIService.h"
#include "dictation/AudioRecorder.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextProcessor.h"
#include "dictation/TranscriptionViewModel.h"
#include "settings/UserSettings.h"
#include "dictation/WhisperService.h"
#include "history/StatisticsService.h"
#include "platform/AudioCapture.h"
#include "platform/Clock.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ModelDownloader.h"
#include "platform/PulseDeviceBackend.h"
#include "platform/SystemSounds.h"
#include "platform/UserDefaults.h"
#include "platform/WhisperRecognizerFactory.h"
#include "desktop/HotkeyService.h"
#include "desktop/NotificationService.h"
#include "desktop/PasteboardService.h"
#include "desktop/Permissions.h"
#include "platform/PermissionsBackend.h"
#include "desktop/SaveFailureNotice.h"
#include "support/FakeAccessibilityQuery.h"
#include "support/FakeClipboard.h"
#include "support/FakeKeyGrabber.h"
#include "support/FakeKeyInjector.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakeWindowFocus.h"
#include "support/LocalHttpServer.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"
#include "support/TestMicrophone.h"

namespace {

// Sound hooks that do nothing, so the view model can call its beeps and cues during the run
// without producing any audio.
class SilentSounds : public platform::SystemSounds
{
public:
    void beep() override { }
    void play(const QString&) override { }
};

} // namespace

// One whole dictation on the real parts: PulseAudio capture from the test microphone,
// whisper.cpp on the generated model, the text processor; only the desktop is faked.
class TestPipelinePulseWhisper : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The test is gated on the pulse environment because it needs a real PulseAudio server and
        // its test microphone.
        QUILLMAR_REQUIRE_ENV("pulse");
        // Points XDG_STATE_HOME at the temporary directory, so state kept under that standard
        // location lands in the throwaway directory.
        qputenv("XDG_STATE_HOME", m_dir.path().toUtf8());
    }

    void dictationFromMicrophoneToClipboard()
    {
        const QList<float> spoken
            = testmic::speech(m_dir.path(), "Please send the report by Friday.");
        // Samples are at 16 kHz (the code below divides by 16000 to get seconds), so more than
        // 16000 samples means over one second of speech was produced.
        QVERIFY2(spoken.size() > 16000, "espeak-ng and sox made no speech");

        platform::UserDefaults store(m_dir.path() + "/defaults");
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        settings.setSelectedModel(WhisperModelVariant::tiny);
        settings.setRecordingMode(RecordingMode::toggle);

        LocalHttpServer modelHost; // nothing may be downloaded: the model is in place
        QVERIFY(modelHost.listen());
        platform::ModelDownloader downloader(modelHost.url("/"));
        platform::WhisperRecognizerFactory recognizers(downloader, m_dir.path() + "/Models");
        // The directory must exist before testmodel::write creates the file at the exact path the
        // factory will load from.
        QDir().mkpath(QFileInfo(recognizers.modelPath("tiny")).absolutePath());
        const std::string written
            = testmodel::write(testmodel::mini(), recognizers.modelPath("tiny").toStdString());
        // write returns an empty string on success and an error message otherwise, and that
        // message becomes the failure text.
        QVERIFY2(written.empty(), written.c_str());
        WhisperService whisper(
            recognizers, settings, platform::Clock::system(), m_dir.path() + "/Models");

        platform::PulseDeviceBackend deviceBackend;
        AudioDeviceService devices(deviceBackend);
        // Records from the device named mic, which is the test microphone the speech is later
        // played into.
        devices.selectDevice(QStringLiteral("mic"));
        FakeKeyGrabber grabber;
        platform::GlobalShortcuts shortcuts(store, grabber);
        FakeAccessibilityQuery accessibility;
        HotkeyService hotkeys(shortcuts, settings, accessibility);
        FakeClipboard clipboard;
        FakeWindowFocus windows;
        windows.front = platform::WindowInfo { 7, 77, QStringLiteral("Editor") };
        FakeKeyInjector keys;
        PasteboardService pasteboard(
            settings, store, platform::Clock::system(), clipboard, windows, keys, accessibility);
        FakeNotificationCenter center;
        NotificationService notifications(center, [] {});
        SaveFailureNotice saveFailures(notifications);
        saveFailures.watch(store);
        QNetworkAccessManager network;
        AIService ai(
            settings, network, platform::Clock::system(), { modelHost.url(), modelHost.url() });
        DictionaryService dictionary(store);
        QuickPhrasesService phrases(store);
        TextProcessor textProcessor(dictionary, phrases);
        StatisticsService statistics(store, platform::Clock::system());
        SilentSounds sounds;
        Permissions permissions(platform::PermissionsBackend::system());
        TranscriptionViewModel vm(
            { settings, whisper, hotkeys, pasteboard, devices, notifications, saveFailures, ai,
                textProcessor, statistics, permissions, store, platform::Clock::system(), sounds,
                std::make_unique<AudioRecorder>(devices, deviceBackend,
                    platform::AudioCaptureFactory::system(), settings, permissions,
                    platform::Clock::system(), m_dir.path() + "/Recordings") });

        vm.startModelLoad();
        // The model has to be loaded before recording can start, and loading whisper is allowed up
        // to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(vm.isReady(), 20000);
        QCoro::waitFor(vm.startRecording());
        QVERIFY2(vm.state().isRecording(), qPrintable(vm.state().description()));
        testmic::speakInto(spoken);
        const double whole = spoken.size() / 16000.0;
        // Waits until the recorder has taken in nearly all of the speech. For 40000 samples, whole
        // is 2.5 s and the wait ends once the duration passes 2.2 s, allowing 0.3 s of slack.
        QTRY_VERIFY_WITH_TIMEOUT(vm.recordingDuration() > whole - 0.3, 15000);

        // The returned task is kept, not awaited, so the state can be checked while the stop is
        // still running.
        auto stop = vm.stopRecording();
        QTRY_VERIFY_WITH_TIMEOUT(vm.state().isCompleted() || vm.state().isError(), 30000);
        // No request path may name a ggml file, which shows the model written above was used
        // without any download.
        for (const auto& request : modelHost.requests)
            QVERIFY2(!request.path.contains("ggml"), request.path);

        // The dictation ends (back to idle after the result shows) before the test does.
        const auto ended
            = qScopeGuard([&stop] { QTRY_VERIFY_WITH_TIMEOUT(stop.isReady(), 10000); });
        // A no-speech result from the small generated model is accepted, but only with this exact
        // message, no history entry, and the single recording still kept on disk.
        if (vm.state().isError()) {
            QCOMPARE(vm.state().errorValue()->errorDescription(),
                QString("Transcription failed: No speech detected"));
            QVERIFY(vm.transcriptionHistory().isEmpty());
            QCOMPARE(QDir(m_dir.path() + "/Recordings").entryList(QDir::Files).size(), 1);
            return;
        }
        const TranscriptionResult result = *vm.state().result();
        QVERIFY(!result.text.isEmpty());
        QCOMPARE(result.modelUsed, WhisperModelVariant::tiny);
        // The recorded length must match the spoken length within the same 0.3 s slack used above.
        QVERIFY(qAbs(result.duration - whole) < 0.3);
        QVERIFY(result.wordTimestamps && !result.wordTimestamps->isEmpty());
        QCOMPARE(vm.transcriptionHistory().size(), 1);
        const QUrl wav = *vm.transcriptionHistory().first().audioFileURL;
        QVERIFY(QFile::exists(wav.toLocalFile()));
        // The history entry points to an existing file under Recordings whose name begins with
        // recording_.
        QVERIFY(wav.toLocalFile().startsWith(m_dir.path() + "/Recordings/recording_"));
        // Pasting happens after the result is shown, so the clipboard is polled until it holds the
        // processed text. The expected text is computed here with the same settings.
        QTRY_COMPARE_WITH_TIMEOUT(
            clipboard.text(), textProcessor.process(result.text, settings), 10000);
        QCOMPARE(statistics.totalTranscriptions(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPipelinePulseWhisper)
#include "tst_pipeline_pulse_whisper.moc"
