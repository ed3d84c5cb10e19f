#pragma once

#include <optional>
#include <string_view>

#include <QHash>

namespace platform {

// What else wants the CPUs this process may run on.
struct CpuCompetition
{
    // The kernel's autogroup scheduling: each session is one scheduling group, which gets one
    // group's share of the CPUs however many tasks it runs.
    bool groupedBySession = false;
    // Runnable tasks of other sessions that last ran on one of this process's CPUs, counted per
    // session.
    QHash<int, int> runnableBySession;
    // Runnable tasks of other processes in this process's own session: with autogroup on they
    // share this process's group, and its share, thread by thread.
    int runnableInOwnSession = 0;
    // Kernel threads belong to no session or group; each one competes as a group of its own.
    int runnableKernelThreads = 0;
};

// One task's /proc stat line, the fields the reading needs.
struct TaskStat
{
    char state = 0;
    int session = 0;
    unsigned flags = 0;
    // User and system time; for a whole process, of all its threads.
    long long cpuTicks = 0;
    int cpu = -1;
    bool isKernelThread() const { return flags & 0x00200000u; } // PF_KTHREAD
};
std::optional<TaskStat> parseTaskStat(std::string_view line);

// A runnable task seen in one look at /proc: thread id -> its stat.
using RunnableLook = QHash<int, TaskStat>;

// Only tasks runnable in both looks count: a busy program is, a desktop's passing wake-ups (a
// compositor frame, a timer) hardly ever are.
CpuCompetition competitionFromLooks(
    const RunnableLook& first, const RunnableLook& second, int ownSession, bool grouped);

// Reads /proc: the autogroup setting and the runnable threads of every other process that used
// the CPU in a tenth of a second, two looks 10 ms apart. Takes about 120 ms and a few
// milliseconds of CPU per hundred processes: take it off the path the user waits on.
CpuCompetition readCpuCompetition();

// The transcription's thread count on `cores` physical cores (see the .cpp).
int recognizerThreadsUnder(int cores, const CpuCompetition& competition);

} // namespace platform
