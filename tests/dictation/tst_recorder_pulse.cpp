#include <cstring>
#include <thread>

#include <algorithm>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QCoroTask>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include "desktop/Permissions.h"
#include "platform/PermissionsBackend.h"
#include "audio/AudioDeviceService.h"
#include "dictation/AudioRecorder.h"
#include "settings/UserSettings.h"
#include "platform/AudioCapture.h"
#include "platform/Clock.h"
#include "platform/PulseDeviceBackend.h"
#include "platform/UserDefaults.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"
#include "support/TestMicrophone.h"

namespace {

double rmsDb(const QList<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return 10 * std::log10(sum / double(samples.size()));
}

} // namespace

class TestRecorderPulse : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QUILLMAR_REQUIRE_ENV("pulse");
        qputenv("XDG_STATE_HOME", m_dir.path().toUtf8());
    }

    // Speech fed into the test microphone comes back sample for sample, in the file too.
    void recordsSpeechFromThePipeSource()
    {
        const QList<float> spoken = testmic::speech(
            m_dir.path(), "Quillmar records this sentence through the pulse audio pipe source.");
        QVERIFY2(spoken.size() > 16000, "espeak-ng and sox made no speech");

        platform::UserDefaults store(m_dir.path() + QStringLiteral("/defaults"));
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        platform::PulseDeviceBackend backend;
        AudioDeviceService devices(backend);
        devices.selectDevice(QStringLiteral("mic"));
        Permissions permissions(platform::PermissionsBackend::system());
        AudioRecorder recorder(devices, backend, platform::AudioCaptureFactory::system(), settings,
            permissions, platform::Clock::system(), m_dir.path() + QStringLiteral("/Recordings"));

        const auto error = QCoro::waitFor(recorder.startRecording());
        QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
        QVERIFY(recorder.isRecording());
        QCOMPARE(testmic::run(QStringLiteral("pactl"), { "get-default-source" }), QString("mic"));

        testmic::speakInto(spoken);
        const double whole = spoken.size() / 16000.0;
        const double chunk = platform::AudioCapture::kBufferFrames / 16000.0;
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingDuration() > whole - chunk, 15000);
        QVERIFY(recorder.peakLevel() > -30);
        // Every sample has reached the capture by now; the last, unfinished chunk is still
        // on the audio thread and must not be lost by the stop.
        QTest::qWait(300);

        const auto samples = recorder.stopRecording();
        QVERIFY(samples);
        QVERIFY2(samples->size() == spoken.size(),
            qPrintable(QStringLiteral("%1 of %2").arg(samples->size()).arg(spoken.size())));
        QVERIFY(*samples == spoken.mid(0, samples->size()));
        QVERIFY(rmsDb(*samples) > -40);

        const auto url = recorder.saveAudioFile(*samples);
        QVERIFY(url);
        SF_INFO info {};
        SNDFILE* file = sf_open(QFile::encodeName(url->toLocalFile()).constData(), SFM_READ, &info);
        QVERIFY(file);
        QCOMPARE(info.samplerate, 16000);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        QCOMPARE(qsizetype(info.frames), samples->size());
        QList<float> readBack(samples->size());
        QCOMPARE(qsizetype(sf_readf_float(file, readBack.data(), info.frames)), samples->size());
        sf_close(file);
        QVERIFY(readBack == *samples);
    }

    // A microphone unplugged mid-recording: the server moves the stream to another input
    // (the test microphone, which hears a tone). The recorder stops at once and keeps the
    // speech only.
    void anUnpluggedMicrophoneEndsCapture()
    {
        const QList<float> spoken
            = testmic::speech(m_dir.path(), "Spoken before the cable came out.");
        QVERIFY2(spoken.size() > 16000, "espeak-ng and sox made no speech");
        const QString fifo = m_dir.path() + QStringLiteral("/unplugged.fifo");
        const QString module = testmic::run(QStringLiteral("pactl"),
            { "load-module", "module-pipe-source", "source_name=unplugged", "file=" + fifo,
                "format=float32le", "rate=16000", "channels=1" });
        bool numbered = false;
        module.toUInt(&numbered);
        QVERIFY2(numbered, qPrintable(module));
        // As on a desktop, the server moves a stream whose source goes to another input.
        const QString rescue
            = testmic::run(QStringLiteral("pactl"), { "load-module", "module-rescue-streams" });
        rescue.toUInt(&numbered);
        QVERIFY2(numbered, qPrintable(rescue));

        platform::UserDefaults store(m_dir.path() + QStringLiteral("/defaults-unplug"));
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        platform::PulseDeviceBackend backend;
        AudioDeviceService devices(backend);
        QTRY_VERIFY(std::any_of(backend.sources().cbegin(), backend.sources().cend(),
            [](const auto& source) { return source.name == "unplugged"; }));
        // The capture factory reads the process's own device list: it must know the input too.
        QTRY_VERIFY(std::any_of(platform::AudioDeviceBackend::system().sources().cbegin(),
            platform::AudioDeviceBackend::system().sources().cend(),
            [](const auto& source) { return source.name == "unplugged"; }));
        devices.selectDevice(QStringLiteral("unplugged"));
        Permissions permissions(platform::PermissionsBackend::system());
        AudioRecorder recorder(devices, backend, platform::AudioCaptureFactory::system(), settings,
            permissions, platform::Clock::system(), m_dir.path() + QStringLiteral("/Recordings"));
        int lost = 0;
        recorder.onInputLost = [&lost](AudioRecorder::InputLoss, quint64) { ++lost; };

        const auto error = QCoro::waitFor(recorder.startRecording());
        QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
        std::thread writer([fifo, spoken] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            const char* data = reinterpret_cast<const char*>(spoken.constData());
            size_t left = size_t(spoken.size()) * 4;
            while (left > 0) {
                const ssize_t written = ::write(fd, data, left);
                if (written <= 0) break;
                data += written;
                left -= size_t(written);
            }
            // Held open: the source stays until it is unloaded, as a plugged microphone would.
            QThread::msleep(1500);
            ::close(fd);
        });
        // Left in order on every way out, failures included.
        struct Cleanup
        {
            std::thread& writer;
            QString rescue;
            qsizetype unheard = 0;
            ~Cleanup()
            {
                if (writer.joinable()) writer.join();
                testmic::run(QStringLiteral("pactl"), { "unload-module", rescue });
                // The tone nobody recorded still waits in the microphone's FIFO: taken out, so
                // the next test hears only its own speech.
                if (unheard > 0) testmic::takeUnheard(unheard);
            }
        } cleanup { writer, rescue };
        const double whole = spoken.size() / 16000.0;
        const double chunk = platform::AudioCapture::kBufferFrames / 16000.0;
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingDuration() > whole - chunk, 15000);

        QCOMPARE(testmic::run(QStringLiteral("pactl"), { "unload-module", module }), QString());
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 5000);
        // The stream would now be moved to the other input, which hears a tone: nothing of it
        // may arrive.
        const double stoppedAt = recorder.recordingDuration();
        testmic::speakInto(QList<float>(16000, 0.9f));
        cleanup.unheard = 16000;
        QTest::qWait(1000);
        QCOMPARE(recorder.recordingDuration(), stoppedAt);

        const auto samples = recorder.stopRecording();
        QVERIFY(samples);
        QVERIFY2(samples->size() <= spoken.size() && samples->size() > spoken.size() - 4096,
            qPrintable(QStringLiteral("%1 of %2").arg(samples->size()).arg(spoken.size())));
        QVERIFY(*samples == spoken.mid(0, samples->size()));
    }

    // No sound server when the app starts (the connection goes nowhere), but it answers by the
    // time the user presses: the start asks the server itself rather than reading the empty
    // list of a backend still waiting to reconnect, and records. (A press while the server is
    // really down is told about the server: tst_capturestart_pulse.)
    void aServerThatReturnsIsRecordedFrom()
    {
        platform::UserDefaults store(m_dir.path() + QStringLiteral("/defaults-noserver"));
        MemorySecretStore secrets;
        UserSettings settings(store, secrets);
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/quillmar-no-server");
        platform::PulseDeviceBackend backend;
        // Its next connection attempt reaches the test's server: the server is back.
        qputenv("PULSE_SERVER", saved);
        QVERIFY(!backend.isConnected());
        AudioDeviceService devices(backend);
        Permissions permissions(platform::PermissionsBackend::system());
        AudioRecorder recorder(devices, backend, platform::AudioCaptureFactory::system(), settings,
            permissions, platform::Clock::system(), m_dir.path() + QStringLiteral("/Recordings"));

        const auto error = QCoro::waitFor(recorder.startRecording());
        QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
        QVERIFY(recorder.isRecording());
        QVERIFY(backend.isConnected());
        recorder.stopRecording();
    }
};

QTEST_GUILESS_MAIN(TestRecorderPulse)
#include "tst_recorder_pulse.moc"
