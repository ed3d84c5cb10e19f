/*
 * Runs the diagnostic service end to end against the test environment's PulseAudio server and its
 * pipe-source microphone "mic", writing synthesized speech through testmic. A WatchedCaptures
 * factory counts the captures the service opens, so each test can wait until the capture test's
 * stream runs before writing samples; the tests treat the third capture as that stream.
 * MicrophoneUnloaded removes the microphone module for one test and reloads it in its destructor.
 * The tests cover a healthy run, a concurrent dictation, a silent pipe, a missing source and an
 * unreachable server.
 */
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

#include "audio/AudioDeviceService.h"
#include "audio/AudioDiagnosticService.h"
#include "desktop/Permissions.h"
#include "dictation/AudioRecorder.h"
#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "support/MemorySecretStore.h"
#include "platform/AudioCapture.h"
#include "platform/Clock.h"
#include "platform/PulseDeviceBackend.h"
#include "support/FakePermissionsBackend.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/TestMicrophone.h"

namespace {

// The system's captures, counted, so the test knows when the capture test is listening.
class WatchedCaptures : public platform::AudioCaptureFactory
{
public:
    // Delegates to the system factory so the captures are real, then records the count and the
    // newest capture for the tests to poll.
    std::unique_ptr<platform::AudioCapture> create(const QString& sourceName) override
    {
        auto capture = platform::AudioCaptureFactory::system().create(sourceName);
        ++created;
        last = capture.get();
        return capture;
    }
    int created = 0;
    // A QPointer becomes null once the capture object is destroyed, so checks of `last` never
    // touch a freed capture.
    QPointer<platform::AudioCapture> last;
};

// Unloads the test microphone for one test and puts it back as the test environment made it,
// however the test ends.
class MicrophoneUnloaded
{
public:
    MicrophoneUnloaded()
    {
        // Each line of `pactl list short modules` is tab-separated with the module index first;
        // the line that loads a pipe source named mic yields that index.
        const QStringList modules
            = testmic::run("pactl", { "list", "short", "modules" }).split('\n');
        for (const QString& line : modules)
            if (line.contains("module-pipe-source") && line.contains("source_name=mic"))
                m_module = line.section('\t', 0, 0);
        // When no such module is found, nothing is unloaded and the destructor restores nothing.
        if (!m_module.isEmpty()) testmic::run("pactl", { "unload-module", m_module });
    }
    ~MicrophoneUnloaded()
    {
        if (m_module.isEmpty()) return;
        // Reloads the pipe source on the FIFO named by QUILLMAR_TEST_MIC_FIFO in the float32le, 16
        // kHz, mono format the healthy run checks for, then makes it the default source again.
        testmic::run("pactl",
            { "load-module", "module-pipe-source", "source_name=mic",
                "file=" + qEnvironmentVariable("QUILLMAR_TEST_MIC_FIFO"), "format=float32le",
                "rate=16000", "channels=1" });
        testmic::run("pactl", { "set-default-source", "mic" });
    }
    bool unloaded() const { return !m_module.isEmpty(); }

private:
    QString m_module;
};

QStringList titles(const AudioDiagnosticResult& result)
{
    QStringList out;
    for (const auto& issue : result.issues)
        out.append(issue.title());
    return out;
}

} // namespace

// Full diagnostic runs against the test environment's PulseAudio: its pipe-source microphone
// through the recorder's own capture path.
class TestAudioDiagnosticsPulse : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Members are built in declaration order, so each service is constructed after the backend and
    // permissions it takes; the diagnostic service gets the watched factory so that its captures
    // can be counted.
    struct Rig
    {
        platform::PulseDeviceBackend backend;
        AudioDeviceService devices { backend };
        FakePermissionsBackend permissionsBackend; // a plain desktop: granted, trusted
        Permissions permissions { permissionsBackend };
        WatchedCaptures captures;
        AudioDiagnosticService service { devices, backend, captures, permissions,
            platform::Clock::system() };
    };

private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("pulse"); }

    // Speech during the half-second capture: no findings, a real level, and the event loop
    // kept turning while the run waited.
    void healthyWithSpeech()
    {
        // The sentence is repeated so the clip exceeds 32000 samples, two seconds at the pipe
        // source's 16 kHz, which the check below demands.
        const QList<float> spoken = testmic::speech(m_dir.path(),
            "Quillmar checks the microphone with this sentence, spoken twice over. Quillmar "
            "checks the microphone with this sentence, spoken twice over.");
        QVERIFY2(spoken.size() > 32000, "espeak-ng and sox made no speech");
        Rig rig;
        QVERIFY(rig.backend.isConnected());
        rig.devices.selectDevice("mic");

        // Ticks counted only while the capture test runs: a run that blocked the thread for its
        // half second would let at most the one overdue tick in.
        const auto capturing = [&rig] {
            // The third capture created is the capture test's; it counts only once that stream
            // reports running.
            return rig.captures.created >= 3 && rig.captures.last && rig.captures.last->isRunning();
        };
        int ticksWhileWaiting = 0;
        bool done = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (capturing() && !done) ++ticksWhileWaiting;
        });
        // At 10 ms per tick, the half-second capture leaves room for about 50 ticks; a run that
        // blocked the thread would let in at most one, and the check below wants at least two.
        ticker.start(10);
        LogCapture log;
        AudioDiagnosticResult result;
        auto running = rig.service.runDiagnostics().then([&](AudioDiagnosticResult value) {
            result = value;
            done = true;
        });
        QVERIFY(rig.service.isDiagnosing());
        // The wait ends at the capture test or at an early finish; the next check tells the two
        // apart.
        QTRY_VERIFY_WITH_TIMEOUT(done || capturing(), 10000);
        QVERIFY2(!done, "the run ended before its capture test");
        // Writing only after the capture is running puts the speech inside its half-second window.
        testmic::speakInto(spoken);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        ticker.stop();

        QVERIFY2(result.issues.isEmpty(), qPrintable(titles(result).join(", ")));
        QCOMPARE(result.audioEngineStatus, AudioDiagnosticResult::AudioEngineStatus::healthy());
        QCOMPARE(result.captureTestResult->kind(),
            AudioDiagnosticResult::CaptureTestResult::Kind::success);
        // Speech must lift the average above -40 dB, and a peak above the average shows that the
        // samples vary.
        QVERIFY(result.captureTestResult->averageLevel() > -40);
        QVERIFY(result.captureTestResult->peak() > result.captureTestResult->averageLevel());
        QCOMPARE(result.deviceInfo->selectedDevice->id, QStringLiteral("mic"));
        QCOMPARE(result.deviceInfo->inputSampleRate, 16000.0);
        QCOMPARE(result.deviceInfo->inputChannels, 1);
        QVERIFY(!result.deviceInfo->soundServerError);
        QVERIFY2(ticksWhileWaiting >= 2, qPrintable(QString::number(ticksWhileWaiting)));
        QVERIFY(log.lines().contains("Overall Status: Healthy"));
        QVERIFY(log.lines().contains("  Sample Rate: 16000.0"));
        QVERIFY(!rig.service.isDiagnosing());
    }

    // A dictation and the diagnostics record the one microphone at once, whichever began
    // first: each completes with its own findings and samples.
    void diagnosticsAndADictationAtOnce_data()
    {
        // dictationFirst chooses whether the recorder is already running when the diagnostics
        // start, or starts only once the capture test listens.
        QTest::addColumn<bool>("dictationFirst");
        QTest::newRow("diagnostics during a dictation") << true;
        QTest::newRow("a dictation during the diagnostics") << false;
    }
    void diagnosticsAndADictationAtOnce()
    {
        QFETCH(bool, dictationFirst);
        const QList<float> spoken = testmic::speech(m_dir.path(),
            "Both of them hear this sentence, the dictation and the check of the microphone.");
        QVERIFY2(spoken.size() > 32000, "espeak-ng and sox made no speech");
        Rig rig;
        rig.devices.selectDevice("mic");
        platform::UserDefaults store(m_dir.path() + QStringLiteral("/defaults"));
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        // The recorder takes the system factory, not the watched one, so the capture count below
        // covers only the diagnostic run's captures.
        AudioRecorder recorder(rig.devices, rig.backend, platform::AudioCaptureFactory::system(),
            settings, rig.permissions, platform::Clock::system(),
            m_dir.path() + QStringLiteral("/Recordings"));

        const auto startDictation = [&] {
            // waitFor turns the event loop here until recording has started; an error fails the
            // test with its description.
            const auto error = QCoro::waitFor(recorder.startRecording());
            QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
        };
        if (dictationFirst) startDictation();
        bool done = false;
        AudioDiagnosticResult result;
        auto running = rig.service.runDiagnostics().then([&](AudioDiagnosticResult value) {
            result = value;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done
                || (rig.captures.created >= 3 && rig.captures.last
                    && rig.captures.last->isRunning()),
            10000);
        QVERIFY2(!done, "the run ended before its capture test");
        // Started after the capture test is listening, so both streams read the microphone
        // together.
        if (!dictationFirst) startDictation();
        testmic::speakInto(spoken);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        // Recording duration in seconds times 16000 gives the samples recorded; it must come
        // within 4096 samples of the clip, so a 40000-sample clip needs at least 2.244 s.
        QTRY_VERIFY_WITH_TIMEOUT(
            recorder.recordingDuration() * 16000 >= spoken.size() - 4096, 15000);
        // A short extra wait lets the last buffered samples arrive before the stop.
        QTest::qWait(200);
        const auto samples = recorder.stopRecording();

        QVERIFY2(result.issues.isEmpty(), qPrintable(titles(result).join(", ")));
        QCOMPARE(result.audioEngineStatus, AudioDiagnosticResult::AudioEngineStatus::healthy());
        QCOMPARE(result.captureTestResult->kind(),
            AudioDiagnosticResult::CaptureTestResult::Kind::success);
        QVERIFY(result.captureTestResult->averageLevel() > -40);
        QVERIFY(samples);
        // The dictation must keep every sample of the clip, in order, undisturbed by the
        // diagnostic capture.
        QCOMPARE(*samples, spoken);
    }

    // The pipe source delivers nothing while nobody writes into it.
    void silentPipeCapturesNothing()
    {
        Rig rig;
        rig.devices.selectDevice("mic");
        // Nothing is written to the FIFO, so the capture test's half second receives no samples,
        // and that is the only finding.
        const auto result = QCoro::waitFor(rig.service.runDiagnostics());
        QCOMPARE(titles(result), QStringList { "No Audio Captured" });
        QCOMPARE(result.captureTestResult,
            std::optional(AudioDiagnosticResult::CaptureTestResult::noAudioCaptured()));
    }

    void noInputsAfterTheSourceIsUnloaded()
    {
        Rig rig;
        // Declared after the rig, so it is destroyed first and the microphone is reloaded while
        // the backend still exists.
        MicrophoneUnloaded unloaded;
        QVERIFY(unloaded.unloaded());
        // The backend learns of the unload asynchronously; waiting for an empty source list keeps
        // the run from seeing the old microphone.
        QTRY_VERIFY_WITH_TIMEOUT(rig.backend.inputSources().isEmpty(), 5000);
        const auto result = QCoro::waitFor(rig.service.runDiagnostics());
        QVERIFY(!result.issues.isEmpty());
        QCOMPARE(result.issues.first().title(), QStringLiteral("No Audio Input Devices Found"));
        QVERIFY(result.deviceInfo->availableDevices.isEmpty());
        QCOMPARE(result.captureTestResult,
            std::optional(AudioDiagnosticResult::CaptureTestResult::notTested()));
        const auto quick = QCoro::waitFor(rig.service.quickCheck());
        QVERIFY(quick);
        QCOMPARE(quick->title(), QStringLiteral("No Audio Input Devices"));
    }

    // With nothing answering at the server's address, both checks name the sound server.
    void anUnreachableServerIsNamed()
    {
        // PULSE_SERVER points at a socket path that does not exist only while the backend is
        // constructed; it is then restored so later tests reach the real server.
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/quillmar-no-server");
        platform::PulseDeviceBackend backend;
        qputenv("PULSE_SERVER", saved);
        AudioDeviceService devices(backend);
        FakePermissionsBackend permissionsBackend;
        Permissions permissions(permissionsBackend);
        WatchedCaptures captures;
        AudioDiagnosticService service(
            devices, backend, captures, permissions, platform::Clock::system());
        QVERIFY(!backend.isConnected());

        const auto result = QCoro::waitFor(service.runDiagnostics());
        QVERIFY(!result.issues.isEmpty());
        QCOMPARE(result.issues.first().title(), QStringLiteral("Sound Server Not Running"));
        // An unreachable server explains the empty device list, so the missing-device finding is
        // not reported beside it.
        QVERIFY(!titles(result).contains(QStringLiteral("No Audio Input Devices Found")));
        const auto quick = QCoro::waitFor(service.quickCheck());
        QVERIFY(quick);
        QCOMPARE(quick->title(), QStringLiteral("Sound Server Not Running"));
    }
};

QTEST_GUILESS_MAIN(TestAudioDiagnosticsPulse)
#include "tst_audiodiagnostics_pulse.moc"
