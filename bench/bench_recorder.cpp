// The recorder's cost: CPU time per second of recorded audio, and the time from stop to the
// WAV file on disk for a 60 s recording. Two paths:
//   handling  - chunks handed straight to the recorder (appending, level, silence): the work
//               the main thread does;
//   pulse     - the whole capture through PulseAudio's pipe source "mic" of scripts/test-env
//               (the record stream, its thread, chunking, hand-over): run it inside that
//               environment, e.g. `source scripts/test-env; build/bench/bench_recorder`.
// and, through the same pipe source fed in real time, the latencies a user feels: key-down
// (the start asked for) to the recorder recording and to its first chunk, and stop to the
// samples handed out.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <QCoroTask>

#include "desktop/Permissions.h"
#include "platform/PermissionsBackend.h"
#include "audio/AudioDeviceService.h"
#include "dictation/AudioRecorder.h"
#include "settings/UserSettings.h"
#include "platform/AudioCapture.h"
#include "platform/Clock.h"
#include "platform/PulseDeviceBackend.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace {

// The length of each recording, and the divisor that turns CPU time into milliseconds per audio
// second.
constexpr int kSeconds = 60;
// Handling and pulse take medians over 5 runs; latency takes them over 4 * kRuns = 20.
constexpr int kRuns = 5;

// Never calls the callbacks it is given.
class NoSecrets : public platform::SecretStore
{
public:
    void read(const QString&, ReadCallback) override { }
    void write(const QString&, const QString&, DoneCallback) override { }
    void remove(const QString&, DoneCallback) override { }
};

// A single source, "bench", that is always connected and is the default. Setting the default
// succeeds at once.
class OneSource : public platform::AudioDeviceBackend
{
public:
    bool isConnected() const override { return true; }
    QString lastError() const override { return {}; }
    QList<platform::AudioSourceInfo> sources() const override
    {
        return { { "bench", "Bench", 0, false } };
    }
    std::optional<QString> defaultSource() const override { return QStringLiteral("bench"); }
    QFuture<platform::SetDefaultOutcome> setDefaultSource(const QString&) override
    {
        return QtFuture::makeReadyFuture(platform::SetDefaultOutcome { true, {} });
    }
};

// Produces no audio on its own: the bench pushes chunks through hand(), which emits chunkCaptured.
class HandedCapture : public platform::AudioCapture
{
public:
    platform::AudioInputFormat inputFormat() const override { return { 16000, 1, "bench" }; }
    PrepareResult prepare() override { return PrepareResult::ok; }
    QCoro::Task<std::optional<QString>> start() override { co_return std::nullopt; }
    bool isRunning() const override { return true; }
    void stop() override { }
    void hand(const QList<float>& chunk) { emit chunkCaptured(chunk); }
};

// last points at the most recent capture, whose ownership goes to the caller of create. handling()
// uses it only after startRecording has run.
class HandedFactory : public platform::AudioCaptureFactory
{
public:
    HandedCapture* last = nullptr;
    std::unique_ptr<platform::AudioCapture> create(const QString&) override
    {
        auto capture = std::make_unique<HandedCapture>();
        last = capture.get();
        return capture;
    }
};

// Converts the given clock to seconds. Callers pass either the thread CPU clock or the process CPU
// clock.
double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A 220 Hz sine of amplitude 0.3, shaped by sin(pi t), which falls to zero at every whole second.
// 60 s gives 960000 samples.
QList<float> speechLike(int seconds)
{
    QList<float> samples;
    samples.reserve(seconds * 16000);
    for (int i = 0; i < seconds * 16000; ++i) {
        const double t = i / 16000.0;
        samples.append(
            float(0.3 * std::sin(2 * std::numbers::pi * 220 * t) * std::sin(std::numbers::pi * t)));
    }
    return samples;
}

// Takes a copy and sorts it. With an even count it returns the upper middle value: index 10 of 20.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures
{
    double cpuMsPerAudioSecond;
    double stopToFileMs;
};

// Stops, saves and returns the milliseconds until the file is closed on disk.
double stopAndSave(AudioRecorder& recorder)
{
    // The timer covers stopping and saving together.
    QElapsedTimer timer;
    timer.start();
    const auto samples = recorder.stopRecording();
    const auto url = samples ? recorder.saveAudioFile(*samples) : std::nullopt;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // !url is tested first, and url is empty whenever samples is, so samples is only dereferenced
    // when present. A file with fewer than 4 bytes per sample counts as not saved.
    if (!url || QFile(url->toLocalFile()).size() < samples->size() * 4) {
        std::fprintf(stderr, "the recording was not saved\n");
        std::exit(1);
    }
    // Each file is deleted, so the runs do not fill the folder.
    QFile::remove(url->toLocalFile());
    return ms;
}

Figures handling(UserSettings& settings, const QString& folder)
{
    OneSource backend;
    AudioDeviceService devices(backend);
    HandedFactory factory;
    Permissions permissions(platform::PermissionsBackend::system());
    AudioRecorder recorder(
        devices, backend, factory, settings, permissions, platform::Clock::system(), folder);
    const QList<float> audio = speechLike(kSeconds);
    std::vector<double> cpu, stop;
    for (int run = 0; run < kRuns; ++run) {
        // A returned error ends the whole bench.
        if (QCoro::waitFor(recorder.startRecording())) std::exit(1);
        // Thread CPU time: only the handling done on this thread while the loop pushes chunks.
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        // 960000 samples in 4096-sample chunks make 234 full chunks and a last one of 1536.
        for (qsizetype at = 0; at < audio.size(); at += 4096)
            factory.last->hand(audio.mid(at, 4096));
        // CPU seconds * 1000 / 60 gives milliseconds per audio second.
        cpu.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before) * 1000 / kSeconds);
        stop.push_back(stopAndSave(recorder));
    }
    return { median(cpu), median(stop) };
}

// The recorder on the test environment's pipe microphone, through its sound server.
struct PulseRig
{
    // Members are built in declaration order, so backend, devices and permissions exist before
    // recorder, which refers to them.
    PulseRig(UserSettings& settings, const QString& folder)
        : recorder(devices, backend, platform::AudioCaptureFactory::system(), settings, permissions,
            platform::Clock::system(), folder)
    {
        devices.selectDevice(QStringLiteral("mic"));
    }
    platform::PulseDeviceBackend backend;
    AudioDeviceService devices { backend };
    Permissions permissions { platform::PermissionsBackend::system() };
    AudioRecorder recorder;
};

// Nothing outside the test environment (no pipe microphone or no sound server).
std::unique_ptr<PulseRig> pulseRig(UserSettings& settings, const QString& folder)
{
    // Without the FIFO variable there is no pipe microphone to feed.
    if (qEnvironmentVariableIsEmpty("QUILLMAR_TEST_MIC_FIFO")) return nullptr;
    auto rig = std::make_unique<PulseRig>(settings, folder);
    // The rig is dropped when no sound server answers.
    if (!rig->backend.isConnected()) return nullptr;
    return rig;
}

std::optional<Figures> pulse(UserSettings& settings, const QString& folder)
{
    const auto rig = pulseRig(settings, folder);
    if (!rig) return std::nullopt;
    const QByteArray fifo = qgetenv("QUILLMAR_TEST_MIC_FIFO");
    AudioRecorder& recorder = rig->recorder;
    const QList<float> audio = speechLike(kSeconds);
    std::vector<double> cpu, stop;
    for (int run = 0; run < kRuns; ++run) {
        if (auto error = QCoro::waitFor(recorder.startRecording())) {
            std::fprintf(stderr, "%s\n", qPrintable(error->errorDescription()));
            return std::nullopt;
        }
        // Process CPU time, so the capture's own threads count. The writer thread below counts
        // too.
        const double before = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // Writes the whole recording as raw floats, 4 bytes per sample, as fast as the pipe takes
        // it. A partial write moves the pointer forward and writes again.
        std::thread writer([&] {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
            const char* data = reinterpret_cast<const char*>(audio.constData());
            size_t left = size_t(audio.size()) * 4;
            while (fd >= 0 && left > 0) {
                const ssize_t written = ::write(fd, data, left);
                if (written <= 0) break;
                data += written;
                left -= size_t(written);
            }
            if (fd >= 0) ::close(fd);
        });
        // 60 - 4096 / 16000 = 59.744 s. The recording counts as complete within one buffer of the
        // end, since a last partial buffer may not arrive. The 60000 ms deadline bounds the wait.
        const double whole = kSeconds - 4096 / 16000.0;
        QElapsedTimer deadline;
        deadline.start();
        while (recorder.recordingDuration() < whole && deadline.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The writer is joined before the CPU clock is read, so its work is finished when
        // measured.
        writer.join();
        cpu.push_back((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before) * 1000 / kSeconds);
        stop.push_back(stopAndSave(recorder));
    }
    return Figures { median(cpu), median(stop) };
}

struct Latency
{
    double startMs; // start asked for -> recording
    double firstChunkMs; // start asked for -> first chunk (one 4096-frame buffer later)
    double stopMs; // stop -> samples
};

// The microphone as a person speaking: 10 ms of sound every 10 ms, until told to stop.
class RealTimeSpeaker
{
public:
    // Writes 160 samples every 10 ms: 10 ms at 16 kHz, 640 bytes per write. sleep_until on an
    // accumulated time point keeps the pace from drifting.
    explicit RealTimeSpeaker(const QByteArray& fifo)
        : m_thread([this, fifo] {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
            const std::vector<float> block(160, 0.25f);
            auto next = std::chrono::steady_clock::now();
            while (fd >= 0 && !m_done) {
                if (::write(fd, block.data(), block.size() * 4) <= 0) break;
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
            if (fd >= 0) ::close(fd);
        })
    { }
    // Setting m_done ends the writing loop at its next check; join then waits for the thread to
    // close the pipe.
    ~RealTimeSpeaker()
    {
        m_done = true;
        m_thread.join();
    }

private:
    // Declared before m_thread, so it is initialised before the thread can read it.
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

std::optional<Latency> latency(UserSettings& settings, const QString& folder)
{
    const auto rig = pulseRig(settings, folder);
    if (!rig) return std::nullopt;
    const QByteArray fifo = qgetenv("QUILLMAR_TEST_MIC_FIFO");
    AudioRecorder& recorder = rig->recorder;
    RealTimeSpeaker speaker(fifo);
    std::vector<double> start, first, stop;
    // One speaker feeds all 20 start/stop cycles without pausing.
    for (int run = 0; run < 4 * kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (auto error = QCoro::waitFor(recorder.startRecording())) {
            std::fprintf(stderr, "%s\n", qPrintable(error->errorDescription()));
            return std::nullopt;
        }
        start.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Runs the event loop in slices of up to 1 ms until the first buffer call arrives, waiting
        // 10 s at most.
        while (recorder.bufferCallCount() == 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        QElapsedTimer stopClock;
        stopClock.start();
        // The samples are discarded; only the call itself is timed.
        recorder.stopRecording();
        stop.push_back(double(stopClock.nsecsElapsed()) / 1e6);
    }
    return Latency { median(start), median(first), median(stop) };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Points XDG_STATE_HOME into the temporary folder, so anything that follows it writes there.
    qputenv("XDG_STATE_HOME", (dir.path() + "/state").toUtf8());
    platform::UserDefaults store(dir.path() + "/defaults");
    NoSecrets secrets;
    UserSettings settings(store, secrets);
    // Silence detection is switched on, so the handled chunks also go through the silence work.
    settings.setSilenceDetection(true);
    const QString folder = dir.path() + "/Recordings";

    // The recorder logs each start and stop; keep the figures readable.
    std::fflush(stdout);
    // stdout is flushed before each swap, so earlier output reaches the terminal and the
    // recorder's lines go to /dev/null. The saved descriptor restores the terminal afterwards.
    const int savedOut = ::dup(STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    const Figures handed = handling(settings, folder);
    const auto piped = pulse(settings, folder);
    const auto felt = latency(settings, folder);
    std::fflush(stdout);
    ::dup2(savedOut, STDOUT_FILENO);

    std::printf("recorder, %d s recordings, median of %d runs\n", kSeconds, kRuns);
    std::printf("  handling  CPU per audio second: %.3f ms   stop to WAV on disk: %.1f ms\n",
        handed.cpuMsPerAudioSecond, handed.stopToFileMs);
    // pulse and latency both depend on pulseRig; an empty result means the rig was not available
    // or startRecording returned an error.
    if (piped)
        std::printf("  pulse     CPU per audio second: %.3f ms   stop to WAV on disk: %.1f ms\n",
            piped->cpuMsPerAudioSecond, piped->stopToFileMs);
    else
        std::printf(
            "  pulse     not measured: no test sound server (run inside scripts/test-env)\n");
    // Latency is printed only when it was measured; no line replaces it otherwise.
    if (felt)
        std::printf("  latency   key-down to recording: %.1f ms   to first chunk: %.1f ms   "
                    "stop to samples: %.2f ms   (median of %d)\n",
            felt->startMs, felt->firstChunkMs, felt->stopMs, 4 * kRuns);
    // Succeeds even when the pulse path or latency was not measured.
    return 0;
}
