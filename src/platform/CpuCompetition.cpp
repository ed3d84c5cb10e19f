#include "platform/CpuCompetition.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

// The first bytes of a small /proc file; empty when it cannot be read.
std::string readSmall(int directory, const char* path)
{
    const int fd = ::openat(directory, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

bool isNumber(const char* name)
{
    return *name
        && std::all_of(name, name + std::strlen(name), [](char c) { return c >= '0' && c <= '9'; });
}

// "/proc/stat"'s procs_running: every runnable task of the machine, this one included.
int runnableOnTheMachine()
{
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    ::close(fd);
    const auto at = text.find("procs_running ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 14);
}

struct TaskPath
{
    int tid;
    std::string path; // relative to /proc
};

struct ProcessLook
{
    long long cpuTicks = 0;
    bool runnable = false; // its main thread
};

// Every other process's CPU time and whether it waits to run: process id -> look.
QHash<int, ProcessLook> processLooks(int proc)
{
    QHash<int, ProcessLook> looks;
    const std::string self = std::to_string(getpid());
    DIR* processes = ::opendir("/proc");
    if (!processes) return looks;
    while (const dirent* process = ::readdir(processes)) {
        if (!isNumber(process->d_name) || self == process->d_name) continue;
        const std::string stat = std::string(process->d_name) + "/stat";
        if (const auto parsed = parseTaskStat(readSmall(proc, stat.c_str())))
            looks.insert(std::atoi(process->d_name), { parsed->cpuTicks, parsed->state == 'R' });
    }
    ::closedir(processes);
    return looks;
}

// Read, runnable, and last run on one of `own`.
bool isRunnableOn(const std::optional<TaskStat>& task, const cpu_set_t& own)
{
    return task && task->state == 'R' && task->cpu >= 0 && task->cpu < CPU_SETSIZE
        && CPU_ISSET(task->cpu, &own);
}

// Runnable tasks of `processes` whose last CPU is in `own`, with where each was read.
RunnableLook runnableOn(
    const cpu_set_t& own, int proc, const std::vector<int>& processes, std::vector<TaskPath>* paths)
{
    RunnableLook look;
    for (const int process : processes) {
        const std::string tasksPath = std::to_string(process) + "/task";
        const int tasksFd = ::openat(proc, tasksPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (tasksFd < 0) continue; // ended meanwhile
        DIR* tasks = ::fdopendir(tasksFd);
        if (!tasks) {
            ::close(tasksFd);
            continue;
        }
        while (const dirent* task = ::readdir(tasks)) {
            if (!isNumber(task->d_name)) continue;
            const std::string stat = std::string(task->d_name) + "/stat";
            const auto parsed = parseTaskStat(readSmall(tasksFd, stat.c_str()));
            if (!isRunnableOn(parsed, own)) continue;
            const int tid = std::atoi(task->d_name);
            look.insert(tid, *parsed);
            paths->push_back({ tid, tasksPath + '/' + stat });
        }
        ::closedir(tasks);
    }
    return look;
}

} // namespace

// Fields 3 (state), 6 (session), 9 (flags), 14 and 15 (user and system time) and 39 (last CPU). The
// command name in parentheses may hold anything, spaces and ')' included, so fields are counted
// after its last ')'.
std::optional<TaskStat> parseTaskStat(std::string_view line)
{
    const auto close = line.rfind(')');
    if (close == std::string_view::npos || close + 2 >= line.size()) return std::nullopt;
    std::string_view rest = line.substr(close + 2);
    TaskStat stat;
    for (int index = 3; index <= 39; ++index) {
        const auto end = rest.find(' ');
        const std::string_view field = rest.substr(0, end);
        if (field.empty()) return std::nullopt;
        if (index == 3) stat.state = field.front();
        if (index == 6) stat.session = std::atoi(std::string(field).c_str());
        if (index == 9)
            stat.flags = unsigned(std::strtoul(std::string(field).c_str(), nullptr, 10));
        if (index == 14 || index == 15) stat.cpuTicks += std::atoll(std::string(field).c_str());
        if (index == 39) {
            stat.cpu = std::atoi(std::string(field).c_str());
            return stat;
        }
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end + 1);
    }
    return std::nullopt;
}

CpuCompetition competitionFromLooks(
    const RunnableLook& first, const RunnableLook& second, int ownSession, bool grouped)
{
    CpuCompetition competition;
    competition.groupedBySession = grouped;
    for (auto it = second.cbegin(); it != second.cend(); ++it) {
        if (!first.contains(it.key())) continue;
        const TaskStat& task = it.value();
        if (task.isKernelThread())
            ++competition.runnableKernelThreads;
        else if (task.session == ownSession)
            ++competition.runnableInOwnSession;
        else
            ++competition.runnableBySession[task.session];
    }
    return competition;
}

// Long enough for a process that got a fifth of a core to have been charged two ticks.
constexpr useconds_t kBusyProcessesMicroseconds = 100000;
constexpr useconds_t kSecondLookMicroseconds = 10000;

CpuCompetition readCpuCompetition()
{
    const bool grouped
        = readSmall(AT_FDCWD, "/proc/sys/kernel/sched_autogroup_enabled").rfind('1', 0) == 0;
    CpuCompetition quiet;
    quiet.groupedBySession = grouped;
    // A quiet machine costs one read: only the caller runs.
    const int running = runnableOnTheMachine();
    if (running >= 0 && running <= 1) return quiet;

    cpu_set_t own;
    CPU_ZERO(&own);
    if (sched_getaffinity(0, sizeof own, &own) != 0) return quiet;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return quiet;
    // Only the threads of processes that are using the CPU are read: a desktop's thousands of
    // sleeping threads (a browser's, an IDE's) cost one read per process.
    const QHash<int, ProcessLook> before = processLooks(proc);
    ::usleep(kBusyProcessesMicroseconds);
    const QHash<int, ProcessLook> after = processLooks(proc);
    std::vector<int> busy;
    // One that waits to run is busy too: on a crowded core a busy program may not be charged
    // a single tick during the pause, and it competes all the same.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it->runnable || it->cpuTicks > before.value(it.key()).cpuTicks)
            busy.push_back(it.key());
    std::vector<TaskPath> paths;
    const RunnableLook first = runnableOn(own, proc, busy, &paths);
    RunnableLook second;
    if (!first.isEmpty()) {
        ::usleep(kSecondLookMicroseconds);
        // The second look reads only the tasks the first one found.
        for (const TaskPath& task : paths) {
            const auto parsed = parseTaskStat(readSmall(proc, task.path.c_str()));
            if (isRunnableOn(parsed, own)) second.insert(task.tid, *parsed);
        }
    }
    ::close(proc);
    return competitionFromLooks(first, second, int(getsid(0)), grouped);
}

// The dictation's speed with T threads, each on a core of its own, is modelled from how the
// scheduler shares each core by weight: with autogroup on, a group weighs as much as one task
// and spreads that weight over its runnable tasks (a build of 8 tasks weighs 1/8 per core, a
// busy loop in a session of its own weighs 1, and the app's own threads share its group with
// the other tasks of its session); with it off every task weighs 1; a kernel thread weighs 1
// either way. Competing tasks are placed heaviest first on the lightest core, as the load
// balancer spreads them; the T threads then take the T cores where each gets the largest
// share f. whisper.cpp's threads meet at a barrier after every operation, so a team runs at
// the pace of its slowest thread, and a thread that is often descheduled also keeps the others
// waiting: bench/busy fits that loss as sqrt(f). A single thread has no barrier. The count with
// the best T * f * sqrt(f) (f alone for one thread) wins, the smaller on a tie.
int recognizerThreadsUnder(int cores, const CpuCompetition& competition)
{
    cores = std::max(1, cores);
    const bool grouped = competition.groupedBySession;
    const int mates = std::max(0, competition.runnableInOwnSession);

    struct Task
    {
        double weight;
        bool mate;
    };
    std::vector<Task> tasks;
    for (auto it = competition.runnableBySession.cbegin();
         it != competition.runnableBySession.cend(); ++it) {
        const int count = std::max(0, it.value());
        for (int i = 0; i < count; ++i)
            tasks.push_back({ grouped ? 1.0 / count : 1.0, false });
    }
    for (int i = 0; i < competition.runnableKernelThreads; ++i)
        tasks.push_back({ 1.0, false });
    for (int i = 0; i < mates; ++i)
        tasks.push_back({ grouped ? 1.0 / (mates + 1) : 1.0, true });
    std::stable_sort(tasks.begin(), tasks.end(),
        [](const Task& a, const Task& b) { return a.weight > b.weight; });

    std::vector<double> others(
        static_cast<size_t>(cores), 0.0); // other groups' weight on each core
    std::vector<int> matesOn(static_cast<size_t>(cores), 0);
    std::vector<double> placed(static_cast<size_t>(cores), 0.0);
    for (const Task& task : tasks) {
        const size_t core = size_t(std::min_element(placed.begin(), placed.end()) - placed.begin());
        placed[core] += task.weight;
        if (task.mate)
            ++matesOn[core];
        else
            others[core] += task.weight;
    }

    int best = 1;
    double bestSpeed = -1;
    std::vector<double> shares(static_cast<size_t>(cores));
    for (int threads = 1; threads <= cores; ++threads) {
        const double own = grouped ? 1.0 / (mates + threads) : 1.0;
        for (size_t core = 0; core < size_t(cores); ++core)
            shares[core] = own / (own + others[core] + matesOn[core] * own);
        std::nth_element(
            shares.begin(), shares.begin() + (threads - 1), shares.end(), std::greater<double>());
        const double slowest = shares[size_t(threads - 1)];
        const double speed = threads == 1 ? slowest : threads * slowest * std::sqrt(slowest);
        if (speed > bestSpeed * (1 + 1e-9)) {
            best = threads;
            bestSpeed = speed;
        }
    }
    return best;
}

} // namespace platform
