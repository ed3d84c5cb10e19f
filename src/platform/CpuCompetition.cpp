#include "platform/CpuCompetition.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The first bytes of a small /proc file; empty when it cannot be read.
std::string readSmall(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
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

// One thread's /proc stat line: its state, session and last CPU (fields 3, 6 and 39; the
// command name in parentheses may hold spaces, so fields are counted after its last ')').
bool parseStat(const std::string& line, char* state, int* session, int* cpu)
{
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char* field = line.c_str() + close + 2;
    *state = *field;
    for (int index = 3; index <= 39; ++index) {
        if (index == 6) *session = std::atoi(field);
        if (index == 39) {
            *cpu = std::atoi(field);
            return true;
        }
        field = std::strchr(field, ' ');
        if (!field) return false;
        ++field;
    }
    return false;
}

constexpr useconds_t kSecondLookMicroseconds = 10000;

// The runnable threads of other processes whose last CPU is in `own`: thread id -> session.
QHash<int, int> runnableOn(const cpu_set_t& own)
{
    QHash<int, int> runnable;
    const pid_t self = getpid();
    DIR* processes = ::opendir("/proc");
    if (!processes) return runnable;
    while (const dirent* process = ::readdir(processes)) {
        if (!isNumber(process->d_name) || std::atoi(process->d_name) == self) continue;
        const std::string tasksPath = std::string("/proc/") + process->d_name + "/task";
        DIR* tasks = ::opendir(tasksPath.c_str());
        if (!tasks) continue; // ended meanwhile
        while (const dirent* task = ::readdir(tasks)) {
            if (!isNumber(task->d_name)) continue;
            const std::string line = readSmall((tasksPath + '/' + task->d_name + "/stat").c_str());
            char state = 0;
            int session = 0, cpu = -1;
            if (!parseStat(line, &state, &session, &cpu) || state != 'R') continue;
            if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &own)) continue;
            runnable.insert(std::atoi(task->d_name), session);
        }
        ::closedir(tasks);
    }
    ::closedir(processes);
    return runnable;
}

} // namespace

CpuCompetition readCpuCompetition()
{
    CpuCompetition competition;
    competition.groupedBySession
        = readSmall("/proc/sys/kernel/sched_autogroup_enabled").rfind('1', 0) == 0;
    // A quiet machine, the common case, costs one read: only the caller runs.
    const int running = runnableOnTheMachine();
    if (running >= 0 && running <= 1) return competition;

    cpu_set_t own;
    CPU_ZERO(&own);
    if (sched_getaffinity(0, sizeof own, &own) != 0) return competition;
    // Two looks apart: a busy program is runnable in both, a desktop's passing wake-ups
    // (a compositor frame, a timer) hardly ever are, and would cost a thread each.
    const QHash<int, int> first = runnableOn(own);
    if (first.isEmpty()) return competition;
    ::usleep(kSecondLookMicroseconds);
    const QHash<int, int> second = runnableOn(own);
    for (auto it = second.cbegin(); it != second.cend(); ++it)
        if (first.contains(it.key())) ++competition.runnableBySession[it.value()];
    return competition;
}

int recognizerThreadsUnder(int cores, const CpuCompetition& competition)
{
    cores = std::max(1, cores);
    double competing = 0;
    if (competition.groupedBySession) {
        // Each busy session gets about one group's share, and no more CPUs than it has tasks.
        const double share = double(cores) / double(competition.runnableBySession.size() + 1);
        for (const int tasks : competition.runnableBySession)
            competing += std::min(double(tasks), share);
        return std::clamp(int(std::lround(double(cores) - competing)), 1, cores);
    }
    for (const int tasks : competition.runnableBySession)
        competing += tasks;
    return std::clamp(int(std::lround(double(cores) - competing)), std::max(1, cores / 2), cores);
}

} // namespace platform
