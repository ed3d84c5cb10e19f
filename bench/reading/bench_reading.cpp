// bench/reading: the time a transcription spends choosing its thread count (reading what else
// runs, then the rule), with another process holding many sleeping threads (a desktop with a
// browser has 1,000-3,000) or none, and with busy loops (each in a session of its own) or none.
// "at release": the transcription reads the machine itself, as when no recording came first;
// "prepared": prepare() as the recording starts, 1 s of speech, then the transcription, as the
// app does. The reading's own cost (on the worker in the app) is printed beside them.
//
// Usage: bench_reading [--rounds N] [--sleepers N] [--loops N]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "SleepingThreads.h"
#include "TestModelWriter.h"
#include "platform/CpuCompetition.h"
#include "platform/WhisperRecognizer.h"
#include "support/BackgroundLoad.h"

namespace {

QString spread(QList<double> values)
{
    if (values.isEmpty()) return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(values[values.size() / 2], 0, 'f', 2)
        .arg(values.first(), 0, 'f', 2)
        .arg(values.last(), 0, 'f', 2);
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).section(' ', 0, 2)
                                          : QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto code = SleepingThreads::runChild(argc, argv)) return *code;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 11, sleeperCount = 3000, loops = 8;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--sleepers")
            sleeperCount = std::max(0, args[i + 1].toInt());
        else if (args[i] == "--loops")
            loops = std::max(0, args[i + 1].toInt());
        else {
            std::fprintf(stderr, "usage: bench_reading [--rounds N] [--sleepers N] [--loops N]\n");
            return 1;
        }
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.bin"));
    if (const std::string error = testmodel::write(testmodel::mini(), path.toStdString());
        !error.empty()) {
        std::fprintf(stderr, "bench_reading: %s\n", error.c_str());
        return 1;
    }
    QString error;
    const auto recognizer = platform::WhisperRecognizer::load(path, {}, &error);
    if (!recognizer) {
        std::fprintf(stderr, "bench_reading: %s\n", qPrintable(error));
        return 1;
    }
    const QList<float> clip(16000, 0.0f);

    std::printf("bench/reading: ms a transcription spends choosing its threads, median (min-max) "
                "of %d; kernel.sched_autogroup_enabled=%s; load average before: %s\n",
        rounds, qPrintable(QString::fromLatin1([] {
            QFile file(QStringLiteral("/proc/sys/kernel/sched_autogroup_enabled"));
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
        }())),
        qPrintable(loadAverage()));
    std::printf(
        "| sleeping threads | busy loops | threads on the machine | at release | "
        "prepared | the reading itself | threads chosen |\n|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (const int sleeping : { 0, sleeperCount }) {
        const SleepingThreads sleepersProcess(sleeping);
        for (const int busy : { 0, loops }) {
            const BackgroundLoad load(busy, { .ownSession = true, .cpus = {} });
            QList<double> atRelease, prepared, reading;
            QList<int> chosen;
            for (int round = 0; round < rounds; ++round) {
                QElapsedTimer clock;
                clock.start();
                platform::readCpuCompetition();
                reading.append(double(clock.nsecsElapsed()) / 1e6);

                if (recognizer->transcribeNow(clip, {}).error) return 1;
                atRelease.append(recognizer->lastThreadChoiceMs());

                recognizer->prepare();
                std::this_thread::sleep_for(std::chrono::seconds(1)); // the user speaks
                if (recognizer->transcribeNow(clip, {}).error) return 1;
                prepared.append(recognizer->lastThreadChoiceMs());
                chosen.append(recognizer->lastThreadCount());
            }
            std::sort(chosen.begin(), chosen.end());
            int threadsOnMachine = 0;
            QFile stat(QStringLiteral("/proc/loadavg"));
            if (stat.open(QIODevice::ReadOnly))
                threadsOnMachine = QString::fromLatin1(stat.readAll())
                                       .section(' ', 3, 3)
                                       .section('/', 1, 1)
                                       .toInt();
            std::printf("| %d | %d | %d | %s | %s | %s | %d-%d |\n", sleepersProcess.started(),
                busy, threadsOnMachine, qPrintable(spread(atRelease)), qPrintable(spread(prepared)),
                qPrintable(spread(reading)), chosen.first(), chosen.last());
            std::fflush(stdout);
        }
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
