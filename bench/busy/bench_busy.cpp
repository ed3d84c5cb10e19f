// bench/busy: WhisperService::transcribe with the app's own thread choice against fixed thread
// counts 1..N, on a generated q8_0 model with the real "base" dimensions and 5 s of espeak-ng
// speech, while the bench keeps 0, N/2, N and 1.5 N busy-loop processes running for N cores.
// A reference runs in a child process with OMP_WAIT_POLICY=PASSIVE (libgomp reads it once, at
// start) at N threads.
// Within every round the configurations take turns (the starting one moves each round), so
// that a change in the machine's other work slows them alike; the ratios are taken per round,
// each configuration against the level's best fixed count in the same round, and reported as
// median (min-max). Goal: app / best <= 1.25 under load, <= 1.05 quiet.
//
// The app's column does what the app does: the machine is read as the recording starts. Every
// column waits a second (the user speaking) before its timed transcription.
//
// Usage: bench_busy [--rounds N] [--model tiny|base] [--max-threads N] [--levels a,b,c]
//                   [--load-group own|one|same] [--load-cpus a,b,c] [--app-reads release]
//   --load-group own: each busy loop in a session (with autogroup on: a scheduling group) of
//   its own, as programs started elsewhere; one: all in one other session, as a parallel
//   build started from another terminal; same: in the bench's session. Default own.
//   --load-cpus: pin the busy loops to these CPUs (default: the bench's own).
//   --app-reads release: the app's column reads the machine inside the timed transcription.
// The sysctl kernel.sched_autogroup_enabled is printed; the bench does not change it.

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <QCoroTask>

#include "TestModelWriter.h"
#include "dictation/WhisperService.h"
#include "platform/Clock.h"
#include "platform/CpuTopology.h"
#include "platform/ModelDownloader.h"
#include "platform/ThreadWaitPolicy.h"
#include "platform/WhisperRecognizer.h"
#include "platform/WhisperRecognizerFactory.h"
#include "support/BackgroundLoad.h"
#include "support/TempSettings.h"
#include "support/TestMicrophone.h"

namespace {

const char* kSentence = "Please move the quarterly review to Tuesday morning at ten, "
                        "and send the updated agenda to the whole team.";

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString spread(const QList<double>& values)
{
    if (values.isEmpty()) return QStringLiteral("-");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(median(values), 0, 'f', 2)
        .arg(*low, 0, 'f', 2)
        .arg(*high, 0, 'f', 2);
}

QString firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).trimmed();
}

QString loadAverage()
{
    return firstLine(QStringLiteral("/proc/loadavg")).section(' ', 0, 2);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "bench_busy: %s\n", qPrintable(message));
    return 1;
}

WhisperModelVariant variantNamed(const QString& size)
{
    return size == "base" ? WhisperModelVariant::base : WhisperModelVariant::tiny;
}

// A service on the model in `models` with a fixed thread count (0: the app's choice).
struct Config
{
    Config(platform::ModelDownloader& downloader, const QString& models, int threads)
        : threads(threads)
        , factory(downloader, models, threads)
    { }
    int threads;
    platform::WhisperRecognizerFactory factory;
    TempSettings settings;
    std::unique_ptr<WhisperService> service;

    std::optional<QString> load(const QString& models, WhisperModelVariant variant)
    {
        service = std::make_unique<WhisperService>(
            factory, settings.settings, platform::Clock::system(), models);
        if (const auto error = QCoro::waitFor(service->loadModel(variant)))
            return error->errorDescription();
        return std::nullopt;
    }

    // Milliseconds, or a negative number on failure.
    double run(const QList<float>& samples, QString* error, bool prepared = false)
    {
        // Every column waits alike: what ran just before a transcription changes its speed
        // (a 1-thread run after an idle second was twice as fast as one right after the
        // others, at 8 loops in one session).
        if (prepared) service->prepareForTranscription();
        QThread::sleep(1); // the user speaks
        QElapsedTimer clock;
        clock.start();
        const auto outcome = QCoro::waitFor(service->transcribe(samples));
        if (const auto* failure = std::get_if<TranscriptionError>(&outcome)) {
            *error = failure->errorDescription();
            return -1;
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }

    int lastThreads() const
    {
        const auto recognizer
            = std::dynamic_pointer_cast<platform::WhisperRecognizer>(service->speechPipeline());
        return recognizer ? recognizer->lastThreadCount() : 0;
    }
};

QList<float> readSamples(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QList<float> samples(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * sizeof(float));
    return samples;
}

// The PASSIVE reference: one transcription per line read, its milliseconds written back.
int passiveChild(const QStringList& args)
{
    const QString models = args[2];
    const QList<float> samples = readSamples(args[3]);
    const int threads = args[4].toInt();
    platform::ModelDownloader downloader(QUrl("http://127.0.0.1:9/"));
    Config config(downloader, models, threads);
    if (const auto error = config.load(models, variantNamed(args[5]))) return fail(*error);
    std::printf("ready %s\n", qPrintable(platform::ThreadWaitPolicy::inEffect()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        QString error;
        const double ms = config.run(samples, &error);
        if (ms < 0) return fail(error);
        std::printf("ms %.3f\n", ms);
        std::fflush(stdout);
    }
    return 0;
}

class PassiveReference
{
public:
    bool start(const QString& models, const QString& samplesPath, int threads, const QString& size)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OMP_WAIT_POLICY"), QStringLiteral("PASSIVE"));
        environment.remove(QStringLiteral("GOMP_SPINCOUNT"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--passive-child"), models, samplesPath, QString::number(threads),
                size });
        const QString greeting = readLine("ready ", 120000);
        m_policy = greeting;
        return !greeting.isEmpty();
    }
    double run()
    {
        m_process.write("go\n");
        bool ok = false;
        const double ms = readLine("ms ", 120000).toDouble(&ok);
        return ok ? ms : -1;
    }
    QString policy() const { return m_policy; }
    ~PassiveReference()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) m_process.kill();
    }

private:
    // The text after `prefix` on the next line that has it; the service logs to stdout too.
    QString readLine(const char* prefix, int timeoutMs)
    {
        for (;;) {
            while (!m_process.canReadLine())
                if (!m_process.waitForReadyRead(timeoutMs)) return {};
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith(prefix)) return QString::fromLatin1(line.mid(qstrlen(prefix)));
        }
    }
    QProcess m_process;
    QString m_policy;
};

QList<int> numbers(const QString& list)
{
    QList<int> result;
    for (const QString& item : list.split(',', Qt::SkipEmptyParts))
        result.append(std::max(0, item.toInt()));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == "--passive-child") return passiveChild(args);

    const int cores = platform::physicalCoreCount();
    int rounds = 5, maxThreads = cores;
    QString size = QStringLiteral("base");
    QList<int> levels { 0, cores / 2, cores, cores * 3 / 2 };
    BackgroundLoad::Placement placement { .ownSession = true, .cpus = {} };
    bool appPrepares = true;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rounds") {
            rounds = std::max(1, args[i + 1].toInt());
        } else if (args[i] == "--max-threads") {
            maxThreads = std::max(1, args[i + 1].toInt());
        } else if (args[i] == "--model" && (args[i + 1] == "tiny" || args[i + 1] == "base")) {
            size = args[i + 1];
        } else if (args[i] == "--levels") {
            levels = numbers(args[i + 1]);
        } else if (args[i] == "--load-group"
            && (args[i + 1] == "own" || args[i + 1] == "one" || args[i + 1] == "same")) {
            placement.ownSession = args[i + 1] == "own";
            placement.sharedSession = args[i + 1] == "one";
        } else if (args[i] == "--app-reads" && args[i + 1] == "release") {
            appPrepares = false;
        } else if (args[i] == "--load-cpus") {
            const QList<int> cpus = numbers(args[i + 1]);
            placement.cpus.assign(cpus.begin(), cpus.end());
        } else {
            return fail("usage: bench_busy [--rounds N] [--model tiny|base] [--max-threads N] "
                        "[--levels a,b,c] [--load-group own|one|same] [--load-cpus a,b,c] "
                        "[--app-reads release]");
        }
    }
    if (args.size() % 2 == 0) return fail("an option without its value");
    const WhisperModelVariant variant = variantNamed(size);

    QTemporaryDir dir;
    const QString models = dir.path() + "/Models";
    platform::ModelDownloader downloader(QUrl("http://127.0.0.1:9/"));
    QList<float> samples = testmic::speech(dir.path(), kSentence);
    if (samples.isEmpty()) return fail("espeak-ng and sox are needed (scripts/setup)");
    samples.resize(80000); // exactly 5 s: padded with silence or cut
    const QString samplesPath = dir.path() + "/clip.f32";
    {
        QFile file(samplesPath);
        if (!file.open(QIODevice::WriteOnly)) return fail("cannot write " + samplesPath);
        file.write(reinterpret_cast<const char*>(samples.constData()),
            qint64(samples.size()) * qint64(sizeof(float)));
    }

    // configs[0]: the app's choice; configs[t]: t threads.
    std::vector<std::unique_ptr<Config>> configs;
    for (int threads = 0; threads <= maxThreads; ++threads) {
        auto config = std::make_unique<Config>(downloader, models, threads);
        if (threads == 0) {
            const QString path = config->factory.modelPath(modelName(variant));
            QDir().mkpath(QFileInfo(path).absolutePath());
            const std::string written = testmodel::write(
                size == "base" ? testmodel::base() : testmodel::tiny(), path.toStdString());
            if (!written.empty()) return fail(QString::fromStdString(written));
        }
        if (const auto error = config->load(models, variant)) return fail(*error);
        configs.push_back(std::move(config));
    }
    PassiveReference passive;
    if (!passive.start(models, samplesPath, maxThreads, size))
        return fail("the OMP_WAIT_POLICY=PASSIVE child did not start");
    const size_t passiveIndex = configs.size();
    const size_t turns = configs.size() + 1;

    QStringList cpuList;
    for (const int cpu : placement.cpus)
        cpuList.append(QString::number(cpu));
    std::printf("bench/busy: generated q8_0 model with the real \"%s\" dimensions, 5.0 s of "
                "espeak-ng speech, %d physical cores in the affinity, %d rounds per level\n"
                "app: %s; reference child: %s at %d threads\n"
                "kernel.sched_autogroup_enabled=%s; busy loops: %s, on CPUs %s; the app reads "
                "the machine %s\n",
        qPrintable(size), cores, rounds, qPrintable(platform::ThreadWaitPolicy::inEffect()),
        qPrintable(passive.policy()), maxThreads,
        qPrintable(firstLine(QStringLiteral("/proc/sys/kernel/sched_autogroup_enabled"))),
        placement.ownSession          ? "each in its own session"
            : placement.sharedSession ? "all in one other session"
                                      : "in the bench's session",
        cpuList.isEmpty() ? "(the bench's)" : qPrintable(cpuList.join(',')),
        appPrepares ? "as the recording starts" : "at release");
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    std::fflush(stdout);
    QString header = QStringLiteral("| load | app ms (threads) |");
    QString rule = QStringLiteral("|---|---|");
    for (int t = 1; t <= maxThreads; ++t) {
        header += QStringLiteral(" %1 thr |").arg(t);
        rule += QStringLiteral("---|");
    }
    header += QStringLiteral(" PASSIVE %1 thr | best | app ÷ best | %1 thr ÷ best | PASSIVE ÷ "
                             "best | load avg |")
                  .arg(maxThreads);
    rule += QStringLiteral("---|---|---|---|---|---|");
    QStringList table { header, rule };

    for (int level : levels) {
        BackgroundLoad load(level, placement);
        std::vector<QList<double>> times(turns);
        QList<int> chosen;
        for (int round = 0; round < rounds; ++round) {
            for (size_t i = 0; i < turns; ++i) {
                const size_t turn = (i + size_t(round)) % turns;
                QString error;
                const double ms = turn == passiveIndex
                    ? passive.run()
                    : configs[turn]->run(samples, &error, turn == 0 && appPrepares);
                if (ms < 0) return fail(error.isEmpty() ? QStringLiteral("child failed") : error);
                times[turn].append(ms);
                if (turn == 0) chosen.append(configs[0]->lastThreads());
            }
        }
        size_t best = 1;
        for (size_t t = 1; t < configs.size(); ++t)
            if (median(times[t]) < median(times[best])) best = t;
        const auto perRound = [&](size_t turn) {
            QList<double> ratios;
            for (int r = 0; r < rounds; ++r)
                ratios.append(times[turn][r] / times[best][r]);
            return spread(ratios);
        };
        QString row = QStringLiteral("| %1 | %2 (").arg(level).arg(median(times[0]), 0, 'f', 0);
        for (qsizetype i = 0; i < chosen.size(); ++i)
            row += (i ? QStringLiteral(",") : QString()) + QString::number(chosen[i]);
        row += QStringLiteral(") |");
        for (size_t t = 1; t < turns; ++t)
            row += QStringLiteral(" %1 |").arg(median(times[t]), 0, 'f', 0);
        row += QStringLiteral(" %1 thr | %2 | %3 | %4 | %5 |")
                   .arg(best)
                   .arg(perRound(0), perRound(configs.size() - 1), perRound(passiveIndex),
                       loadAverage());
        table.append(row);
        std::printf("%s\n", qPrintable(row));
        std::fflush(stdout);
    }
    std::printf("\n%s\n", qPrintable(table.join('\n')));
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
