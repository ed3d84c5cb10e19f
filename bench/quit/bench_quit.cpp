// Quits of the real application, under scripts/test-env (Xvfb, openbox, PulseAudio and its pipe
// microphone): a generated model of the real base size and a stored history of 10,000
// realistic entries (the record bench_startup writes), SIGTERM, SIGINT and SIGHUP in turn.
// - At moments spread evenly over the first seconds after the launch: for each, what the app
//   was doing (from the steps its log had reached), its exit status, the time from the signal
//   to "[Quillmar] Exiting" (the event loop and the quit's own work) and to the exit.
// - During transcriptions: a dictation of 3 s of espeak-ng speech, the signal some time after
//   the transcription began; the recording's audio file must still be there after the exit.
// - For every launch, the time from the start of the process until it catches the signals:
//   before that, a signal ends the process by its own default action.
// Prints each quit, then the median and maximum by what the app was doing. Run it once on the
// quiet machine and once beside busy programs (e.g. 8 x `setsid sh -c 'exec yes >/dev/null'`).
// With --keep-home DIR it only copies one prepared home to DIR (for a profiler or a debugger).
// Usage: bench_quit [--moments N] [--span-ms MS] [--transcriptions N] [--history N]
//   [--keep-home DIR]
//   (QUILLMAR_BUILD_DIR names the build tree)

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

#include "RealisticEntry.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/AppHome.h"

namespace {

constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

const char* signalName(int signal)
{
    return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

double maximum(const QList<double>& values)
{
    return values.isEmpty() ? -1 : *std::max_element(values.begin(), values.end());
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Whether the process catches SIGTERM, SIGINT and SIGHUP yet (its first step in main).
bool catchesSignals(qint64 pid)
{
    const quint64 wanted
        = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) & wanted) == wanted;
    return false;
}

// What the app was doing, from the steps its log had reached.
QString activity(const QByteArray& log)
{
    if (!log.contains("[AppDelegate] applicationDidFinishLaunching started"))
        return QStringLiteral("before the tray");
    QStringList doing;
    if (!log.contains("[AppDelegate] Initialization complete")) doing << "tray and services";
    const qsizetype loading = log.lastIndexOf("isModelLoading changed to: true");
    if (loading < 0 && !log.contains("[WhisperRecognizer] Loaded"))
        doing << "before the model load";
    else if (loading >= 0 && log.indexOf("isModelLoading changed to: false", loading) < 0)
        doing << (log.contains("[WhisperRecognizer] Warming up") ? "warm-up" : "model load");
    if (!log.contains("[TranscriptionViewModel] History loaded")) doing << "history read";
    if (log.contains("[TranscriptionViewModel] Calling whisperService.transcribe()")
        && !log.contains("[TranscriptionViewModel] Transcription result"))
        doing << "transcription";
    return doing.isEmpty() ? QStringLiteral("idle") : doing.join(QStringLiteral(" + "));
}

struct Quit
{
    QString doing;
    double atMs = 0;
    double toExitingMs = -1;
    double toExitMs = -1;
    bool normal = false;
    int code = -1;
    bool audioKept = true;
};

// The app of one run: a home of its own with the model, the settings and the history record.
class Run
{
public:
    Run(const QString& build, const QString& model, const QJsonValue& history, bool toggle,
        bool launch = true)
    {
        const QString target = m_home.modelPath(WhisperModelVariant::base);
        QDir().mkpath(QFileInfo(target).path());
        // A link, not a copy: the app only reads it.
        if (::link(QFile::encodeName(model).constData(), QFile::encodeName(target).constData())
            != 0)
            QFile::copy(model, target);
        m_home.editSettings([toggle](UserSettings& settings) {
            settings.setSelectedModel(WhisperModelVariant::base);
            if (toggle) settings.setRecordingMode(RecordingMode::toggle);
            settings.setPlayCompletionSound(false);
            settings.setEnableSoundEffects(false);
        });
        m_home.defaults().setBool(QStringLiteral("autoCheckForUpdates"), false);
        if (!history.isNull())
            m_home.defaults().setJson(QStringLiteral("transcriptionHistory"), history);
        m_home.defaults().waitForWrites();
        if (!launch) return;
        m_app.setProcessEnvironment(m_home.environment());
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_clock.start();
        m_app.start(build + QStringLiteral("/src/quillmar"));
        m_app.waitForStarted();
        // Polled as fast as /proc answers: the moment the handlers are in place.
        while (m_app.state() == QProcess::Running && !catchesSignals(m_app.processId())
            && m_clock.elapsed() < 60000)
            QThread::usleep(100);
        m_caughtMs = double(m_clock.nsecsElapsed()) / 1e6;
    }
    ~Run()
    {
        if (m_app.state() == QProcess::NotRunning) return;
        m_app.kill();
        m_app.waitForFinished(10000);
    }
    double caughtMs() const { return m_caughtMs; }
    double sinceStartMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    const QByteArray& log() const { return m_log; }
    // Reads the output until `text` has come after `from` (or the time is up).
    bool waitFor(const QByteArray& text, qsizetype from = 0, int timeoutMs = 120000)
    {
        QElapsedTimer waited;
        waited.start();
        while (m_log.indexOf(text, from) < 0) {
            if (waited.elapsed() > timeoutMs || m_app.state() != QProcess::Running) return false;
            m_app.waitForReadyRead(5);
            m_log += m_app.readAll();
        }
        return true;
    }
    void readUntil(double sinceStartMs)
    {
        while (this->sinceStartMs() < sinceStartMs && m_app.state() == QProcess::Running) {
            m_app.waitForReadyRead(std::clamp(int(sinceStartMs - this->sinceStartMs()), 0, 2));
            m_log += m_app.readAll();
        }
    }
    Quit quit(int signal)
    {
        Quit quit;
        m_log += m_app.readAll();
        quit.doing = activity(m_log);
        quit.atMs = sinceStartMs();
        const qsizetype from = m_log.size();
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(m_app.processId()), signal);
        while (m_app.state() == QProcess::Running && clock.elapsed() < 60000) {
            m_app.waitForReadyRead(1);
            m_log += m_app.readAll();
            if (quit.toExitingMs < 0 && m_log.indexOf("[Quillmar] Exiting", from) >= 0)
                quit.toExitingMs = double(clock.nsecsElapsed()) / 1e6;
        }
        if (m_app.state() == QProcess::Running) return quit;
        quit.toExitMs = double(clock.nsecsElapsed()) / 1e6;
        m_log += m_app.readAll();
        quit.normal = m_app.exitStatus() == QProcess::NormalExit;
        quit.code = m_app.exitCode();
        return quit;
    }
    QString home() const { return m_home.path(); }

private:
    AppHome m_home;
    QProcess m_app;
    QElapsedTimer m_clock;
    QByteArray m_log;
    double m_caughtMs = -1;
};

void print(const Quit& quit, const QString& what)
{
    std::printf("%-34s %-44s exit %s %d, signal to Exiting %7.1f ms, to exit %7.1f ms%s\n",
        qPrintable(what), qPrintable(quit.doing), quit.normal ? "normal" : "CRASH ", quit.code,
        quit.toExitingMs, quit.toExitMs, quit.audioKept ? "" : "  AUDIO FILE MISSING");
    std::fflush(stdout);
}

void summarise(const QString& title, const QList<Quit>& quits)
{
    std::map<QString, QList<double>> byActivity;
    QList<double> all;
    int unclean = 0, missing = 0, over1 = 0, over2 = 0;
    for (const Quit& quit : quits) {
        byActivity[quit.doing].append(quit.toExitMs);
        all.append(quit.toExitMs);
        if (!quit.normal || quit.code != 0 || quit.toExitMs < 0) ++unclean;
        if (!quit.audioKept) ++missing;
        if (quit.toExitMs > 1000) ++over1;
        if (quit.toExitMs > 2000) ++over2;
    }
    std::printf("%s: %lld quits, %d not exit 0 (or still running after 60 s), %d audio files "
                "missing; signal to exit median %.1f ms, max %.1f ms; %d over 1 s, %d over 2 s\n",
        qPrintable(title), qlonglong(quits.size()), unclean, missing, median(all), maximum(all),
        over1, over2);
    for (const auto& [doing, times] : byActivity)
        std::printf("  %-44s %3lld quits: median %7.1f ms, max %7.1f ms\n", qPrintable(doing),
            qlonglong(times.size()), median(times), maximum(times));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int moments = 100, transcriptions = 20, historyEntries = 10000, spanMs = 10000;
    QString keepHome;
    const QStringList arguments = application.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--keep-home") keepHome = arguments[i + 1];
        const int value = std::max(0, arguments[i + 1].toInt());
        if (arguments[i] == "--moments")
            moments = value;
        else if (arguments[i] == "--span-ms")
            spanMs = value;
        else if (arguments[i] == "--transcriptions")
            transcriptions = value;
        else if (arguments[i] == "--history")
            historyEntries = value;
    }
    const QString build
        = qEnvironmentVariable("QUILLMAR_BUILD_DIR", QStringLiteral(QUILLMAR_BENCH_BUILD_DIR));
    const QString fifo = qEnvironmentVariable("QUILLMAR_TEST_MIC_FIFO");
    if (fifo.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "run after `source scripts/test-env`\n");
        return 2;
    }

    AppHome shared;
    const QString model = shared.path() + "/base.bin";
    if (!run(build + "/tools/quillmar-make-test-model", { "base", model })) {
        std::fprintf(stderr, "the model generator failed\n");
        return 1;
    }
    QJsonValue history;
    if (historyEntries > 0) {
        QList<TranscriptionResult> entries;
        QRandomGenerator random(7);
        for (int i = 0; i < historyEntries; ++i)
            entries.append(realisticEntry(random, historyEntries - i));
        history = *TranscriptionResult::toJsonList(entries);
    }
    const QString spoken = shared.path() + "/spoken.wav", clip = shared.path() + "/clip.wav";
    if (!run("espeak-ng", { "-w", spoken, "Please send the report to the whole team today." })
        || !run("sox",
            { spoken, "-r", "16000", "-c", "1", "-b", "16", clip, "pad", "0.3", "3", "trim", "0",
                "3" })) {
        std::fprintf(stderr, "espeak-ng and sox are needed\n");
        return 1;
    }
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    const QByteArray load
        = loadAverage.open(QIODevice::ReadOnly) ? loadAverage.readAll().trimmed() : "?";
    std::printf("base-size model, %d history entries, %d quits over %d ms after the launch, %d "
                "during transcriptions; load average %s\n",
        historyEntries, moments, spanMs, transcriptions, load.constData());

    if (!keepHome.isEmpty()) {
        Run prepared(build, model, history, false, false);
        return run("cp", { "-a", prepared.home(), keepHome }) ? 0 : 1;
    }

    QList<double> caught;
    QList<Quit> startUp;
    for (int i = 0; i < moments; ++i) {
        const int signal = kSignals[i % 3];
        const double atMs = moments > 1 ? double(spanMs) * i / (moments - 1) : 0;
        Run app(build, model, history, false);
        caught.append(app.caughtMs());
        app.readUntil(atMs);
        const Quit quit = app.quit(signal);
        startUp.append(quit);
        print(
            quit, QStringLiteral("%1 at %2 ms").arg(signalName(signal)).arg(quit.atMs, 0, 'f', 0));
    }

    QList<Quit> during;
    for (int i = 0; i < transcriptions; ++i) {
        const int signal = kSignals[i % 3];
        // Spread over the first 1.5 s of the transcription.
        const double delayMs = transcriptions > 1 ? 1500.0 * i / (transcriptions - 1) : 0;
        Run app(build, model, history, true);
        caught.append(app.caughtMs());
        const QByteArray loading = "[AppDelegate] isModelLoading changed to: true";
        if (!app.waitFor(loading)
            || !app.waitFor(
                "[AppDelegate] isModelLoading changed to: false", app.log().indexOf(loading))
            || !app.waitFor("[TranscriptionViewModel] History loaded")) {
            std::fprintf(
                stderr, "the app did not finish starting\n%s\n", app.log().right(3000).constData());
            return 1;
        }
        const qsizetype from = app.log().size();
        run("xdotool", { "key", "ctrl+shift+space" });
        if (!app.waitFor("[AudioRecorder] Recording started successfully!", from)) {
            std::fprintf(stderr, "no recording\n%s\n", app.log().right(3000).constData());
            return 1;
        }
        run("sox", { clip, "-t", "f32", "-r", "16000", "-c", "1", fifo });
        QThread::msleep(500);
        run("xdotool", { "key", "ctrl+shift+space" });
        if (!app.waitFor("[TranscriptionViewModel] Calling whisperService.transcribe()", from)) {
            std::fprintf(stderr, "no transcription\n%s\n", app.log().right(3000).constData());
            return 1;
        }
        app.readUntil(app.sinceStartMs() + delayMs);
        Quit quit = app.quit(signal);
        const auto saved = QRegularExpression("Audio file saved: (\\S+)")
                               .match(QString::fromUtf8(app.log().mid(from)));
        quit.audioKept = saved.hasMatch() && QFileInfo(saved.captured(1)).size() > 44;
        during.append(quit);
        print(quit,
            QStringLiteral("%1 %2 ms into it").arg(signalName(signal)).arg(delayMs, 0, 'f', 0));
    }

    std::printf("\n");
    if (!startUp.isEmpty()) summarise(QStringLiteral("Quits over the start-up"), startUp);
    if (!during.isEmpty()) summarise(QStringLiteral("Quits during a transcription"), during);
    std::printf("Signals caught after the process started: median %.1f ms, max %.1f ms (%lld "
                "launches)\n",
        median(caught), maximum(caught), qlonglong(caught.size()));
    return 0;
}
