// Key release to text in the window, under scripts/test-env (Xvfb, openbox, PulseAudio): the
// real application with a generated model of the real base size, 5 s of espeak-ng speech
// written into the test microphone while the push-to-talk shortcut is held, `xdotool keyup`,
// and a text window that prints its text. Beside it, what a script-based dictation tool does
// with the same clip: whisper-cli started for the dictation with the app's decoding work
// (greedy, timestamps and token timestamps on, the app's thread count and waiting policy),
// then `xdotool type`, whose time (12 ms per character) is reported apart.
// The user has 200 vocabulary corrections and 50 text shortcuts; each dictation is printed by
// its steps, the first beside the later ones, with the CPU time of the app's main thread
// while it records and while it transcribes (what competes with the recogniser's threads).
// Needs the test environment's sound server (PULSE_SERVER) and its pipe microphone: run it
// after `source scripts/test-env`.
// With --sleepers N, every other dictation after the first runs while another process holds N
// sleeping threads (a desktop with a browser has 1,000-3,000): the two kinds are compared.
// Usage: bench_latency [runs] [--main-window] [--sleepers N]
//   (--main-window: the main window open on Home)

#include <algorithm>
#include <cstdio>
#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "SleepingThreads.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "platform/CpuTopology.h"
#include "platform/ThreadWaitPolicy.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/AppHome.h"
#include "support/LongUserLists.h"

namespace {

QElapsedTimer benchClock;

double now()
{
    return double(benchClock.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

// A child process whose output is kept with the moment each piece arrived.
class Child
{
public:
    Child()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] {
            m_output += m_process.readAll();
            m_arrivals.append({ now(), m_output.size() });
        });
    }
    ~Child()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) m_process.kill();
    }
    bool start(const QString& program, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.start(program, {});
        return m_process.waitForStarted();
    }
    qsizetype mark() const { return m_output.size(); }
    qint64 pid() const { return m_process.processId(); }
    QByteArray output() const { return m_output; }
    // Waits until `text` appears after `from`; the moment its piece arrived, or -1.
    double waitFor(const QByteArray& text, qsizetype from, int timeoutMs = 60000)
    {
        // Woken by each piece of output: QTest::qWaitFor sleeps 10 ms between its looks.
        QElapsedTimer waited;
        waited.start();
        QTimer wake; // for the time limit
        wake.start(100);
        while (m_output.indexOf(text, from) < 0) {
            if (waited.elapsed() >= timeoutMs) return -1;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const qsizetype end = m_output.indexOf(text, from) + text.size();
        for (const auto& [at, size] : m_arrivals)
            if (size >= end) return at;
        return now();
    }

private:
    QProcess m_process;
    QByteArray m_output;
    QList<std::pair<double, qsizetype>> m_arrivals;
};

bool run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        return false;
    }
    if (out) *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// CPU time of a process's main thread so far, in ms (its scheduler statistics, in ns).
double mainThreadCpuMs(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readAll().split(' ').value(0).toDouble() / 1e6;
}

// 200 vocabulary corrections and 50 text shortcuts, none of which the clip says.
void storeUserLists(platform::UserDefaults& store)
{
    DictionaryService dictionary(store);
    dictionary.setWords(longlists::vocabulary());
    dictionary.save();
    QuickPhrasesService phrases(store);
    phrases.setPhrases(longlists::shortcuts());
    phrases.save();
}

int fail(const char* what, const QByteArray& log = {})
{
    std::fprintf(stderr, "bench_latency: %s\n%s\n", what, log.right(3000).constData());
    return 1;
}

QString autogroupSetting()
{
    QFile file(QStringLiteral("/proc/sys/kernel/sched_autogroup_enabled"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QStringLiteral("?");
}

} // namespace

int main(int argc, char* argv[])
{
    if (const auto code = SleepingThreads::runChild(argc, argv)) return *code;
    QGuiApplication application(argc, argv);
    benchClock.start();
    QStringList arguments = application.arguments().mid(1);
    const bool mainWindow = arguments.removeAll(QStringLiteral("--main-window")) > 0;
    int sleeperCount = 0;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--sleepers")); at >= 0) {
        sleeperCount = std::max(0, arguments.value(at + 1).toInt());
        arguments.remove(at, std::min<qsizetype>(2, arguments.size() - at));
    }
    const int runs = arguments.isEmpty() ? 5 : std::max(2, arguments.first().toInt());
    const QString build
        = qEnvironmentVariable("QUILLMAR_BUILD_DIR", QStringLiteral(QUILLMAR_BENCH_BUILD_DIR));
    const QString fifo = qEnvironmentVariable("QUILLMAR_TEST_MIC_FIFO");
    if (fifo.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")
        || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return fail("run after `source scripts/test-env` (X display, PULSE_SERVER and the test "
                    "microphone)");

    AppHome home;
    if (const QString why = home.placeTestModel(WhisperModelVariant::base, build, "base");
        !why.isEmpty())
        return fail(qPrintable(why));
    home.editSettings([](UserSettings& settings) {
        settings.setSelectedModel(WhisperModelVariant::base);
        settings.setRecordingMode(RecordingMode::pushToTalk);
        settings.setPlayCompletionSound(false);
        settings.setEnableSoundEffects(false);
    });
    home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);
    storeUserLists(home.defaults());

    // Exactly 5 s of speech.
    const QString spoken = home.path() + "/spoken.wav", clip = home.path() + "/clip.wav";
    if (!run("espeak-ng",
            { "-w", spoken,
                "Please move the quarterly review to Tuesday morning at ten, and send the "
                "updated agenda to the whole team." })
        || !run("sox",
            { spoken, "-r", "16000", "-c", "1", "-b", "16", clip, "pad", "0", "5", "trim", "0",
                "5" }))
        return fail("espeak-ng and sox are needed");

    Child window;
    if (!window.start(build + "/tests/system/quillmar-test-textwindow", home.environment()))
        return fail("no text window");
    if (window.waitFor("[TextWindow] ready ", 0, 20000) < 0) return fail("text window not ready");
    const QByteArray windowId
        = window.output().mid(window.output().indexOf("ready ") + 6).split('\n').first().trimmed();
    run("xdotool", { "windowactivate", "--sync", QString::fromLatin1(windowId) });

    Child app;
    if (!app.start(build + "/src/quillmar", home.environment())) return fail("no app");
    // The flag is reported once at start-up (false); a load then reports true, false.
    const QByteArray loading = "[AppDelegate] isModelLoading changed to: true";
    if (app.waitFor(loading, 0) < 0
        || app.waitFor("[AppDelegate] isModelLoading changed to: false",
               app.output().indexOf(loading), 120000)
            < 0)
        return fail("the model did not load", app.output());
    // A second start shows the running one's main window, on Home.
    if (mainWindow) run(build + "/src/quillmar", {}, nullptr, home.environment());
    // What start-up leaves to do after the load (the patterns' workers) is done.
    QTest::qWait(2000);
    run("xdotool", { "windowactivate", "--sync", QString::fromLatin1(windowId) });

    // whisper-cli is linked with the same static OpenMP runtime but without the app's setting.
    QProcessEnvironment cliEnv = QProcessEnvironment::systemEnvironment();
    if (!cliEnv.contains("OMP_WAIT_POLICY") && !cliEnv.contains("GOMP_SPINCOUNT"))
        cliEnv.insert("GOMP_SPINCOUNT", platform::ThreadWaitPolicy::kSpinCount);
    const QString threads = QString::number(platform::physicalCoreCount());

    const qint64 appPid = app.pid();
    QList<double> toStop, toProcessing, toCompleted, toText, total, cliRun, cliType, cliTotal,
        typedChars, resultToPaste, toCall, transcription, cpuRecording, cpuProcessing, toKeys;
    QList<bool> withSleepers;
    int sleepersStarted = 0;
    for (int i = 0; i < runs; ++i) {
        // Held from before the key press: the app reads the machine as the recording starts.
        std::optional<SleepingThreads> sleepers;
        if (sleeperCount > 0 && i % 2 == 1) {
            sleepers.emplace(sleeperCount);
            sleepersStarted = sleepers->started();
            QTest::qWait(500);
        }
        withSleepers.append(sleepers.has_value());
        const qsizetype from = app.mark();
        const double cpuBefore = mainThreadCpuMs(appPid);
        run("xdotool", { "keydown", "ctrl+shift+space" });
        if (app.waitFor("[AudioRecorder] Recording started successfully!", from) < 0)
            return fail("no recording", app.output());
        run("sox", { clip, "-t", "f32", "-r", "16000", "-c", "1", fifo });
        // The capture hands the samples on some tens of milliseconds after the pipe took them.
        QTest::qWait(500);
        const qsizetype typed = window.mark();
        const double cpuReleased = mainThreadCpuMs(appPid);
        const double release = now();
        run("xdotool", { "keyup", "ctrl+shift+space" });
        const double stop = app.waitFor("stopRecording called", from);
        const double processing = app.waitFor("[AppDelegate] -> PROCESSING", from);
        const double completed = app.waitFor("[AppDelegate] -> COMPLETED", from);
        const double cpuCompleted = mainThreadCpuMs(appPid);
        const double text = window.waitFor("[TextWindow] text: ", typed);
        if (stop < 0 || processing < 0 || completed < 0 || text < 0)
            return fail("the dictation did not finish", app.output());
        // The clean-up between them: its patterns were compiled in the first dictation.
        const double result
            = app.waitFor("[TranscriptionViewModel] Transcription result: ", from, 0);
        const double pasting
            = app.waitFor("[PasteboardService] Starting auto-paste sequence", from, 0);
        resultToPaste.append(result >= 0 && pasting >= 0 ? pasting - result : -1);
        const double keys = app.waitFor("[PasteboardService] Key events posted", from, 0);
        toKeys.append(keys >= 0 ? keys - completed : -1);
        const double call
            = app.waitFor("[TranscriptionViewModel] Calling whisperService.transcribe()", from, 0);
        toCall.append(call - processing);
        transcription.append(result - call);
        cpuRecording.append(cpuReleased - cpuBefore);
        cpuProcessing.append(cpuCompleted - cpuReleased);
        toStop.append(stop - release);
        toProcessing.append(processing - stop);
        toCompleted.append(completed - processing);
        toText.append(text - completed);
        total.append(text - release);
        if (app.waitFor("[AppDelegate] -> IDLE", from, 20000) < 0) return fail("not idle");
        sleepers.reset();

        // The script's way: a fresh whisper-cli per dictation, then typing. Full JSON output
        // turns on token timestamps, as the app's word timings do.
        const double start = now();
        QByteArray out;
        if (!run(QStringLiteral(QUILLMAR_WHISPER_CLI),
                { "-m", home.modelPath(WhisperModelVariant::base), "-t", threads, "-l", "en", "-bs",
                    "1", "-np", "-ojf", "-of", home.path() + "/cli", "-f", clip },
                &out, cliEnv))
            return fail("whisper-cli failed");
        const double transcribed = now();
        // "[00:00:00.000 --> 00:00:05.000]   text" per segment.
        QStringList segments;
        for (const QString& line : QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts))
            segments.append(line.mid(line.indexOf(']') + 1).trimmed());
        const QString words = segments.join(' ').simplified();
        typedChars.append(double(std::max<qsizetype>(1, words.size())));
        const qsizetype before = window.mark();
        run("xdotool", { "type", "--", words.isEmpty() ? QStringLiteral("x") : words });
        const double shown = window.waitFor("[TextWindow] text: ", before);
        cliRun.append(transcribed - start);
        cliType.append(shown - transcribed);
        cliTotal.append(shown - start);
    }

    std::printf("key release -> text in the window: base-size generated q8_0 model, 5 s of "
                "speech, median of %d (ms; the machine may be shared)\n",
        runs);
    std::printf("  Quillmar:   release->stop %.1f, stop->processing %.1f, transcription+rules "
                "%.1f, completed->text %.1f, total %.1f\n",
        median(toStop), median(toProcessing), median(toCompleted), median(toText), median(total));
    std::printf("  script:     whisper-cli -t %s (start, load, transcribe) %.1f; apart: xdotool "
                "type %.1f for %.0f characters, total with typing %.1f\n",
        qPrintable(threads), median(cliRun), median(cliType), median(typedChars), median(cliTotal));
    std::printf("  each dictation (ms): release->stop, stop->processing, processing->"
                "transcribe call, transcription (call->result), result->paste start, "
                "completed->text (of which completed->paste keys posted), total\n");
    for (qsizetype i = 0; i < total.size(); ++i)
        std::printf("    #%lld  %6.1f %6.1f %6.1f %7.1f %6.1f %6.1f (%5.1f)   %7.1f\n",
            qlonglong(i + 1), toStop[i], toProcessing[i], toCall[i], transcription[i],
            resultToPaste[i], toText[i], toKeys[i], total[i]);
    std::printf("  first / second: %.2f, first / median of the later ones: %.2f\n",
        total[0] / total[1], total[0] / median(total.mid(1)));
    std::printf("  main thread CPU (ms), median: %.0f while recording 5 s (%.0f on the first), "
                "%.0f from release to completed (%.0f on the first)%s\n",
        median(cpuRecording.mid(1)), cpuRecording[0], median(cpuProcessing.mid(1)),
        cpuProcessing[0], mainWindow ? ", main window open on Home" : "");
    if (sleeperCount > 0) {
        // The first dictation is left out: it is compared with the second above.
        QList<double> quietTotal, heldTotal, quietCall, heldCall, quietWhisper, heldWhisper;
        for (qsizetype i = 1; i < total.size(); ++i) {
            (withSleepers[i] ? heldTotal : quietTotal).append(total[i]);
            (withSleepers[i] ? heldCall : quietCall).append(toCall[i]);
            (withSleepers[i] ? heldWhisper : quietWhisper).append(transcription[i]);
        }
        std::printf("  with %d sleeping threads in another process (%lld dictations) against "
                    "none (%lld), kernel.sched_autogroup_enabled=%s, medians (ms): release->text "
                    "%.1f / %.1f (difference %+.1f), processing->transcribe call %.2f / %.2f, "
                    "transcription %.1f / %.1f\n",
            sleepersStarted, qlonglong(heldTotal.size()), qlonglong(quietTotal.size()),
            qPrintable(autogroupSetting()), median(heldTotal), median(quietTotal),
            median(heldTotal) - median(quietTotal), median(heldCall), median(quietCall),
            median(heldWhisper), median(quietWhisper));
    }
    QList<double> ratios, typingRatios;
    for (qsizetype i = 0; i < total.size(); ++i) {
        ratios.append(total[i] / cliRun[i]);
        typingRatios.append(total[i] / cliTotal[i]);
    }
    std::printf("  ratio Quillmar / script per run, median: %.2f against whisper-cli alone, %.2f "
                "with its typing\n",
        median(ratios), median(typingRatios));
    return 0;
}
