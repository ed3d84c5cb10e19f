// bench/speech: WhisperService::transcribe on a generated model with the real "tiny"
// dimensions against whisper.cpp's own whisper-cli, built from the same source with the same
// thread count, on the same 5 s of espeak-ng speech. Runs alternate between the two so that
// a busy machine slows both alike, and the ratio is taken per round (median of the rounds'
// ratios, and fastest to fastest): a ratio of medians of separate runs mostly measures the
// noise. Prints the peak memory of each too.
// On a shared machine, run it with a raised priority (nice -n -15) to keep builds out of it.
//
// Usage: bench_speech [--runs N] [--threads N] [--model tiny|base]

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QCoroTask>
#include <sndfile.h>

#include "TestModelWriter.h"
#include "settings/UserSettings.h"
#include "dictation/WhisperService.h"
#include "platform/Clock.h"
#include "platform/CpuTopology.h"
#include "platform/ModelDownloader.h"
#include "platform/UserDefaults.h"
#include "platform/WhisperRecognizer.h"
#include "platform/WhisperRecognizerFactory.h"
#include "platform/SecretStore.h"

extern char** environ;

namespace {

const char* kSentence = "Please move the quarterly review to Tuesday morning at ten, "
                        "and send the updated agenda to the whole team.";

struct Child
{
    int status = -1;
    long peakKilobytes = 0;
    QByteArray out;
    QByteArray err;
};

// Runs a program with its output in files; wait4 gives this child's own peak memory.
Child run(const QStringList& command, const QString& scratch)
{
    Child child;
    const QByteArray outPath = QFile::encodeName(scratch + "/out.txt");
    const QByteArray errPath = QFile::encodeName(scratch + "/err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QList<QByteArray> arguments;
    for (const QString& part : command)
        arguments.append(part.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage {};
        wait4(pid, &child.status, 0, &usage);
        child.peakKilobytes = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    QFile out(scratch + "/out.txt"), err(scratch + "/err.txt");
    if (out.open(QIODevice::ReadOnly)) child.out = out.readAll();
    if (err.open(QIODevice::ReadOnly)) child.err = err.readAll();
    return child;
}

bool succeeded(const Child& child)
{
    return WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0;
}

QList<float> readWav(const QString& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) return {};
    QList<float> samples(info.frames);
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

long peakOfThisProcessKilobytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const auto match
        = QRegularExpression("VmHWM:\\s+(\\d+) kB").match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : 0;
}

// Forgets the peak so far (writing 5 to clear_refs resets VmHWM), so that generating the
// model does not count.
void resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The settings never need the secret store here.
class NoSecrets : public platform::SecretStore
{
public:
    void read(const QString&, ReadCallback done) override { done(std::nullopt, QString()); }
    void write(const QString&, const QString&, DoneCallback done) override
    {
        if (done) done(false, QStringLiteral("not kept"));
    }
    void remove(const QString&, DoneCallback done) override
    {
        if (done) done(true, QString());
    }
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timing(const QByteArray& log, const char* name)
{
    const QRegularExpression pattern(
        QStringLiteral("%1 time =\\s+([0-9.]+) ms").arg(QLatin1String(name)));
    const auto match = pattern.match(QString::fromUtf8(log));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "bench_speech: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    // whisper-cli needs a fixed count: the one the app chooses.
    int threads = platform::physicalCoreCount();
    QString size = QStringLiteral("tiny");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--threads")
            threads = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--model" && (args[i + 1] == "tiny" || args[i + 1] == "base"))
            size = args[i + 1];
        else
            return fail("usage: bench_speech [--runs N] [--threads N] [--model tiny|base]");
    }
    const WhisperModelVariant variant
        = size == "base" ? WhisperModelVariant::base : WhisperModelVariant::tiny;

    QTemporaryDir dir;
    const QString models = dir.path() + "/Models";
    platform::ModelDownloader downloader(QUrl("http://127.0.0.1:9/"));
    platform::WhisperRecognizerFactory recognizers(downloader, models, threads);
    const QString modelPath = recognizers.modelPath(modelName(variant));
    QDir().mkpath(QFileInfo(modelPath).absolutePath());
    const std::string written = testmodel::write(
        size == "base" ? testmodel::base() : testmodel::tiny(), modelPath.toStdString());
    if (!written.empty()) return fail(QString::fromStdString(written));

    // Exactly 5 s: espeak-ng speaks at 22,050 Hz; sox converts, pads and trims.
    const QString spoken = dir.path() + "/spoken.wav", speech = dir.path() + "/speech.wav";
    if (!succeeded(run({ "espeak-ng", "-w", spoken, kSentence }, dir.path())))
        return fail("espeak-ng is needed (scripts/setup installs it)");
    if (!succeeded(run({ "sox", spoken, "-r", "16000", "-c", "1", "-b", "16", speech, "pad", "0",
                           "5", "trim", "0", "5" },
            dir.path())))
        return fail("sox is needed (scripts/setup installs it)");
    const QList<float> samples = readWav(speech);
    if (samples.size() != 80000) return fail("the speech clip is not 5 s at 16 kHz");

    resetPeak();
    platform::UserDefaults defaults(dir.path() + "/defaults");
    NoSecrets secrets;
    UserSettings settings(defaults, secrets);
    WhisperService service(recognizers, settings, platform::Clock::system(), models);
    QElapsedTimer clock;
    clock.start();
    if (const auto error = QCoro::waitFor(service.loadModel(variant)))
        return fail(error->errorDescription());
    const double loadMs = clock.elapsed();

    // whisper-cli loads the model for each run, and its first inference pays for cold caches
    // that our warm-up has already paid. Its warm time per file is taken from two runs: one
    // file, and the same file 1 + kExtra times: (T(1 + kExtra) - T(1)) / kExtra.
    constexpr int kExtra = 4;
    auto cli = [&](int files, double* inferenceMs, QString* text, long* peak) {
        QStringList command { QStringLiteral(QUILLMAR_WHISPER_CLI), "-m", modelPath, "-t",
            QString::number(threads), "-l", "en", "-bs", "1", "-ojf", "-of", dir.path() + "/cli" };
        for (int f = 0; f < files; ++f)
            command << "-f" << speech;
        const Child child = run(command, dir.path());
        if (!succeeded(child)) return QString::fromUtf8(child.err.right(2000));
        const double total = timing(child.err, "total"), load = timing(child.err, "load");
        if (total < 0 || load < 0) return QStringLiteral("no timings printed");
        *inferenceMs = total - load;
        *peak = std::max(*peak, child.peakKilobytes);
        // "[00:00:00.000 --> 00:00:01.000]   text" per segment; the first file's lines.
        QStringList segments;
        for (const QString& line : QString::fromUtf8(child.out).split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("[00:00:00.000") && !segments.isEmpty()) break;
            segments.append(line.mid(line.indexOf(']') + 1).trimmed());
        }
        *text = segments.join(' ');
        return QString();
    };

    QList<double> ours, theirsWarm, theirsCold;
    QString ourText, theirText;
    long theirPeak = 0;
    for (int i = 0; i < runs; ++i) {
        clock.restart();
        const auto outcome = QCoro::waitFor(service.transcribe(samples));
        ours.append(double(clock.nsecsElapsed()) / 1e6);
        if (const auto* error = std::get_if<TranscriptionError>(&outcome))
            return fail(error->errorDescription());
        ourText = std::get<TranscriptionResult>(outcome).text;

        double one = 0, many = 0;
        QString problem = cli(1, &one, &theirText, &theirPeak);
        if (problem.isEmpty()) problem = cli(1 + kExtra, &many, &theirText, &theirPeak);
        if (!problem.isEmpty()) return fail("whisper-cli failed: " + problem);
        theirsCold.append(one);
        theirsWarm.append((many - one) / kExtra);
    }
    const long ourPeak = peakOfThisProcessKilobytes();

    auto list = [](const QList<double>& values) {
        QString text;
        for (double v : values)
            text += QStringLiteral(" %1").arg(v, 0, 'f', 0);
        return text;
    };
    const double ourMedian = median(ours), theirMedian = median(theirsWarm);
    QList<double> ratios;
    for (qsizetype i = 0; i < ours.size(); ++i)
        ratios.append(ours[i] / theirsWarm[i]);
    const auto fastest = [](const QList<double>& values) {
        return *std::min_element(values.begin(), values.end());
    };
    std::printf("bench/speech: generated q8_0 model with the real \"%s\" dimensions, 5.0 s of "
                "espeak-ng speech, %d threads, %d rounds\n",
        qPrintable(size), threads, runs);
    std::printf("  our load (whisper_init + warm-up):         %8.1f ms\n", loadMs);
    std::printf("  WhisperService::transcribe, median:         %8.1f ms  (runs:%s)\n", ourMedian,
        qPrintable(list(ours)));
    std::printf("  whisper-cli per file, warm, median:         %8.1f ms  (runs:%s)\n", theirMedian,
        qPrintable(list(theirsWarm)));
    std::printf("  whisper-cli first file, cold, median:       %8.1f ms  (runs:%s)\n",
        median(theirsCold), qPrintable(list(theirsCold)));
    std::printf("  ratio ours / whisper-cli warm, per round:   %8.3f  median (rounds:%s)\n",
        median(ratios), qPrintable([&] {
            QString text;
            for (double r : ratios)
                text += QStringLiteral(" %1").arg(r, 0, 'f', 2);
            return text;
        }()));
    std::printf("  ratio fastest / fastest:                    %8.3f  (target <= 1.05)\n",
        fastest(ours) / fastest(theirsWarm));
    std::printf("  real-time factor (ours):                    %8.3f\n", ourMedian / 5000.0);
    std::printf("  peak RSS: ours %.1f MB (whole process with Qt, from the load on), "
                "whisper-cli %.1f MB\n",
        double(ourPeak) / 1024.0, double(theirPeak) / 1024.0);
    std::printf("  same text: %s\n    ours: \"%s\"\n    cli:  \"%s\"\n",
        ourText == theirText ? "yes" : "no", qPrintable(ourText), qPrintable(theirText));
    return 0;
}
