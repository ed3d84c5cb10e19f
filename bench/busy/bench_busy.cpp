// bench/busy: WhisperService::transcribe with the app's own thread choice against fixed thread
// counts 1..8, on a generated q8_0 model with the real "base" dimensions and 5 s of espeak-ng
// speech, while the bench keeps 0, N/2, N and 1.5 N busy-loop processes running for N cores.
// At each level the configurations take turns within every round (the starting one moves
// each round), so that a change in the machine's other work slows them alike.
// Figure per level: the app's median over the best fixed count's median (goal <= 1.25), and
// at load 0 the app over 4 threads (goal <= 1.05).
//
// Usage: bench_busy [--rounds N] [--model tiny|base] [--max-threads N] [--levels a,b,c]

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoroTask>

#include "TestModelWriter.h"
#include "dictation/WhisperService.h"
#include "platform/Clock.h"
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

int allowedCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "bench_busy: %s\n", qPrintable(message));
    return 1;
}

struct Config
{
    int threads = 0; // 0: the app's own choice
    std::unique_ptr<platform::WhisperRecognizerFactory> factory;
    std::unique_ptr<WhisperService> service;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int cores = allowedCpus();
    int rounds = 3, maxThreads = 8;
    QString size = QStringLiteral("base");
    QList<int> levels { 0, cores / 2, cores, cores * 3 / 2 };
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rounds") {
            rounds = std::max(1, args[i + 1].toInt());
        } else if (args[i] == "--max-threads") {
            maxThreads = std::max(1, args[i + 1].toInt());
        } else if (args[i] == "--model" && (args[i + 1] == "tiny" || args[i + 1] == "base")) {
            size = args[i + 1];
        } else if (args[i] == "--levels") {
            levels.clear();
            for (const QString& level : args[i + 1].split(','))
                levels.append(std::max(0, level.toInt()));
        } else {
            return fail("usage: bench_busy [--rounds N] [--model tiny|base] [--max-threads N] "
                        "[--levels a,b,c]");
        }
    }
    const WhisperModelVariant variant
        = size == "base" ? WhisperModelVariant::base : WhisperModelVariant::tiny;

    QTemporaryDir dir;
    const QString models = dir.path() + "/Models";
    platform::ModelDownloader downloader(QUrl("http://127.0.0.1:9/"));
    QList<float> samples = testmic::speech(dir.path(), kSentence);
    if (samples.isEmpty()) return fail("espeak-ng and sox are needed (scripts/setup)");
    samples.resize(80000); // exactly 5 s: padded with silence or cut

    TempSettings settings;
    std::vector<Config> configs;
    for (int threads = 0; threads <= maxThreads; ++threads) {
        Config config;
        config.threads = threads;
        config.factory
            = std::make_unique<platform::WhisperRecognizerFactory>(downloader, models, threads);
        if (threads == 0) {
            const QString path = config.factory->modelPath(modelName(variant));
            QDir().mkpath(QFileInfo(path).absolutePath());
            const std::string written = testmodel::write(
                size == "base" ? testmodel::base() : testmodel::tiny(), path.toStdString());
            if (!written.empty()) return fail(QString::fromStdString(written));
        }
        config.service = std::make_unique<WhisperService>(
            *config.factory, settings.settings, platform::Clock::system(), models);
        if (const auto error = QCoro::waitFor(config.service->loadModel(variant)))
            return fail(error->errorDescription());
        configs.push_back(std::move(config));
    }

    std::printf("bench/busy: generated q8_0 model with the real \"%s\" dimensions, 5.0 s of "
                "espeak-ng speech, %d cores, %d rounds per level; %s\n",
        qPrintable(size), cores, rounds, qPrintable(platform::ThreadWaitPolicy::inEffect()));
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    QString header = QStringLiteral("| load | app ms (threads) |");
    QString rule = QStringLiteral("|---|---|");
    for (int t = 1; t <= maxThreads; ++t) {
        header += QStringLiteral(" %1 thr |").arg(t);
        rule += QStringLiteral("---|");
    }
    header += QStringLiteral(" app ÷ best | app ÷ 4 thr |");
    rule += QStringLiteral("---|---|");
    QStringList table { header, rule };

    for (int level : levels) {
        BackgroundLoad load(level);
        QList<QList<double>> times(configs.size());
        QList<int> chosen;
        for (int round = 0; round < rounds; ++round) {
            for (size_t i = 0; i < configs.size(); ++i) {
                Config& config = configs[(i + size_t(round)) % configs.size()];
                QElapsedTimer clock;
                clock.start();
                const auto outcome = QCoro::waitFor(config.service->transcribe(samples));
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                if (const auto* error = std::get_if<TranscriptionError>(&outcome))
                    return fail(error->errorDescription());
                times[config.threads].append(ms);
                if (config.threads == 0) {
                    const auto recognizer = std::dynamic_pointer_cast<platform::WhisperRecognizer>(
                        config.service->speechPipeline());
                    chosen.append(recognizer ? recognizer->lastThreadCount() : 0);
                }
            }
        }
        const double ours = median(times[0]);
        double best = 0;
        int bestThreads = 0;
        QString row = QStringLiteral("| %1 | %2 (").arg(level).arg(ours, 0, 'f', 0);
        for (qsizetype i = 0; i < chosen.size(); ++i)
            row += (i ? QStringLiteral(",") : QString()) + QString::number(chosen[i]);
        row += QStringLiteral(") |");
        for (int t = 1; t <= maxThreads; ++t) {
            const double m = median(times[t]);
            row += QStringLiteral(" %1 |").arg(m, 0, 'f', 0);
            if (bestThreads == 0 || m < best) {
                best = m;
                bestThreads = t;
            }
        }
        const double four = maxThreads >= 4 ? median(times[4]) : 0;
        row += QStringLiteral(" %1 (best %2 thr) | %3 |")
                   .arg(ours / best, 0, 'f', 2)
                   .arg(bestThreads)
                   .arg(four > 0 ? ours / four : 0, 0, 'f', 2);
        table.append(row);
        std::printf("%s   [load average %s]\n", qPrintable(row), qPrintable(loadAverage()));
        std::fflush(stdout);
    }
    std::printf("\n%s\n", qPrintable(table.join('\n')));
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
