// Kills a process that writes the real stores with SIGKILL at random moments, start-up
// included, and counts what the stores lose. The child starts the settings, statistics,
// vocabulary and text-shortcut stores on one folder, then writes in turn: a setting
// (maxRecordingDuration = 1000 + n), one statistics record, one vocabulary word; it reports
// each write on stderr once the store's call has returned. After each kill the parent reads
// the files as they are on disk and counts
//   lost       - a write reported done that the record no longer holds (a setting older than
//                the last one reported, fewer statistics or words than reported, a record gone)
//   drift      - kills after which the statistics totals disagree with the daily buckets
//   temporaries - "<key>.json.XXXXXX" files left in the folder
// Usage: bench_store_kill [--writes N] [--seed S] [--folder DIR]
// The folder must be on a real disk (not tmpfs) for the writes to take their real time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "settings/UserSettings.h"
#include "history/StatisticsService.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;

// No secret service: the settings keep a key for the session only.
class NoSecretStore : public platform::SecretStore
{
public:
    void read(const QString&, ReadCallback done) override
    {
        done(std::nullopt, QStringLiteral("none"));
    }
    void write(const QString&, const QString&, DoneCallback done) override
    {
        if (done) done(false, QStringLiteral("none"));
    }
    void remove(const QString&, DoneCallback done) override
    {
        if (done) done(false, QStringLiteral("none"));
    }
};

void report(const char* line)
{
    const std::string text = std::string(line) + '\n';
    [[maybe_unused]] const ssize_t written = ::write(2, text.data(), text.size());
}

int runChild(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    long n = std::atol(argv[3]);
    platform::UserDefaults store(folder);
    NoSecretStore secrets;
    UserSettings settings(store, secrets);
    StatisticsService statistics(store, platform::Clock::system());
    DictionaryService vocabulary(store);
    QuickPhrasesService phrases(store);
    report("ready");
    for (;; ++n) {
        char line[64];
        switch (n % 3) {
        case 0:
            settings.setMaxRecordingDuration(1000.0 + double(n));
            std::snprintf(line, sizeof line, "ack s %ld", n);
            break;
        case 1:
            statistics.record(QStringLiteral("one two three"), 1.0);
            std::snprintf(line, sizeof line, "ack t %ld", n);
            break;
        default:
            vocabulary.addWord(QStringLiteral("w%1").arg(n), std::nullopt, WordCategory::other);
            std::snprintf(line, sizeof line, "ack v %ld", n);
            break;
        }
        report(line);
    }
}

std::optional<QJsonValue> storedValue(const QString& folder, const QString& key)
{
    QFile file(folder + u'/' + key + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) return QJsonValue();
    return doc.object().value(QStringLiteral("value"));
}

struct Child
{
    pid_t pid = -1;
    int output = -1;
};

Child spawn(const char* self, const QString& folder, long next)
{
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    const QByteArray folderBytes = QFile::encodeName(folder);
    const std::string nextText = std::to_string(next);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 2);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(self, self, "--child", folderBytes.constData(), nextText.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    return { pid, fds[0] };
}

QByteArray drain(int fd)
{
    QByteArray all;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        all.append(buffer, got);
    }
    ::close(fd);
    return all;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 4 && std::string(argv[1]) == "--child") return runChild(argc, argv);

    long writes = 1000;
    unsigned seed = std::random_device {}();
    QString base;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--writes")
            writes = std::atol(argv[i + 1]);
        else if (option == "--seed")
            seed = unsigned(std::atol(argv[i + 1]));
        else if (option == "--folder")
            base = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir scratch(base.isEmpty()
            ? QDir::currentPath() + QStringLiteral("/store-kill-XXXXXX")
            : base + QStringLiteral("/store-kill-XXXXXX"));
    const QString folder = scratch.path() + QStringLiteral("/defaults");

    // Start-up time on a filled store decides the range of kill moments: up to one and a half
    // start-ups.
    std::vector<double> startups;
    for (int i = 0; i < 4; ++i) {
        const auto begin = Clock::now();
        Child child = spawn(argv[0], folder, 0);
        char c;
        QByteArray line;
        while (!line.contains("ready") && ::read(child.output, &c, 1) == 1)
            line.append(c);
        if (i > 0)
            startups.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // fills the store
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
        drain(child.output);
    }
    QDir(folder).removeRecursively();
    std::sort(startups.begin(), startups.end());
    const double startup = startups[1];
    double range = 1.5 * startup;

    std::mt19937 random(seed);
    long next = 0;
    long acked = 0;
    long lastSetting = -1;
    long statsAcked = 0;
    long wordsAcked = 0;
    long lostSettings = 0;
    long lostStatistics = 0;
    long lostWords = 0;
    long drift = 0;
    qint64 offset = 0;
    long kills = 0;
    long killsInStartup = 0;
    long maxTemporaries = 0;
    const QRegularExpression temporary(QStringLiteral("^[A-Za-z0-9_%-]+\\.json\\.[A-Za-z0-9]{6}$"));
    std::vector<double> recent(startups.begin(), startups.end());
    while (acked < writes) {
        // The machine's speed changes while this runs: the kill range follows the median of
        // the recent start-ups.
        std::vector<double> sorted(
            recent.end() - std::min<size_t>(recent.size(), 15), recent.end());
        std::sort(sorted.begin(), sorted.end());
        range = 1.5 * sorted[sorted.size() / 2];
        std::uniform_real_distribution<double> delay(0, range);
        // Every tenth run waits for the start-up to end before choosing its moment, so the
        // start-up times come from whole start-ups, not only from the ones quicker than a kill.
        const bool measuring = kills % 10 == 0;
        const auto begin = Clock::now();
        auto deadline = measuring
            ? Clock::time_point::max()
            : begin + std::chrono::duration<double, std::milli>(delay(random));
        Child child = spawn(argv[0], folder, next);
        QByteArray output;
        for (;;) {
            const auto now = Clock::now();
            if (now >= deadline) break;
            const int wait = deadline == Clock::time_point::max()
                ? -1
                : int(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
            pollfd ready { child.output, POLLIN, 0 };
            if (::poll(&ready, 1, wait) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(child.output, buffer, sizeof buffer);
            if (got <= 0) break;
            const bool wasReady = output.contains("ready");
            output.append(buffer, got);
            if (!wasReady && output.contains("ready") && measuring) {
                const double took
                    = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
                recent.push_back(took);
                deadline
                    = Clock::now() + std::chrono::duration<double, std::milli>(delay(random) / 3);
            }
        }
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
        ++kills;
        output.append(drain(child.output));
        const QList<QByteArray> lines = output.split('\n');
        if (!lines.contains("ready")) ++killsInStartup;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts[0] != "ack") continue;
            const long n = parts[2].toLong();
            ++acked;
            next = n + 1;
            if (parts[1] == "s")
                lastSetting = n;
            else if (parts[1] == "t")
                ++statsAcked;
            else
                ++wordsAcked;
        }

        if (lastSetting >= 0) {
            const auto value = storedValue(folder, UserSettings::storageKey);
            const double stored
                = value ? value->toObject().value("maxRecordingDuration").toDouble(-1) : -1;
            if (stored < 1000.0 + double(lastSetting)) {
                ++lostSettings;
                lastSetting = -1; // count each loss once
            }
        }
        if (statsAcked > 0) {
            const QJsonObject stats = storedValue(folder, StatisticsService::statsKey)
                                          .value_or(QJsonValue())
                                          .toObject();
            const qint64 total = stats.value("totalTranscriptions").toInteger(-1);
            if (total < statsAcked) {
                ++lostStatistics;
                statsAcked = std::max<qint64>(total, 0); // count each loss once
            }
            qint64 days = 0;
            const QJsonObject daily = stats.value("dailyStats").toObject();
            for (auto it = daily.begin(); it != daily.end(); ++it)
                days += it->toObject().value("transcriptions").toInteger();
            // Once apart, totals and days stay apart: count the kills that moved them apart.
            if (total >= 0 && total - days != offset) {
                ++drift;
                offset = total - days;
            }
        }
        if (wordsAcked > 0) {
            const auto words = storedValue(folder, DictionaryService::storageKey);
            const long stored = words ? long(words->toArray().size()) : 0;
            if (stored < wordsAcked) {
                ++lostWords;
                wordsAcked = stored;
            }
        }
        long temporaries = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            if (temporary.match(name).hasMatch()) ++temporaries;
        maxTemporaries = std::max(maxTemporaries, temporaries);
    }
    // One clean start at the end, as if it came a minute later (a write in progress is never
    // that old): what it leaves behind.
    long temporariesBefore = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (!temporary.match(name).hasMatch()) continue;
        ++temporariesBefore;
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(
                QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
    }
    Child last = spawn(argv[0], folder, next);
    {
        char c;
        QByteArray line;
        while (!line.contains("ready") && ::read(last.output, &c, 1) == 1)
            line.append(c);
        ::kill(last.pid, SIGKILL);
        ::waitpid(last.pid, nullptr, 0);
        drain(last.output);
    }
    long temporariesLeft = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (temporary.match(name).hasMatch()) ++temporariesLeft;

    std::printf("seed %u, start-up %.1f ms at first, kill moments 0-%.1f ms at the end\n", seed,
        startup, range);
    std::printf("writes reported done: %ld, kills: %ld (%ld during start-up)\n", acked, kills,
        killsInStartup);
    std::printf("committed values lost: %ld (settings %ld, statistics %ld, vocabulary %ld)\n",
        lostSettings + lostStatistics + lostWords, lostSettings, lostStatistics, lostWords);
    std::printf("kills that set the statistics totals apart from the daily buckets: %ld\n", drift);
    std::printf("temporaries in the folder: at most %ld between kills, %ld at the end, %ld after a "
                "start a minute later\n",
        maxTemporaries, temporariesBefore, temporariesLeft);
    return 0;
}
