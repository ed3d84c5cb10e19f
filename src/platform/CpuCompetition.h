#pragma once

#include <QHash>

namespace platform {

// What else wants the CPUs this process may run on, read once per transcription.
struct CpuCompetition
{
    // The kernel's autogroup scheduling: each session is one scheduling group, which gets one
    // group's share of the CPUs however many tasks it runs.
    bool groupedBySession = false;
    // Runnable tasks of other processes that last ran on one of this process's CPUs, counted
    // per session.
    QHash<int, int> runnableBySession;
};

// Read from /proc: the autogroup setting and every other process's runnable threads.
CpuCompetition readCpuCompetition();

// The transcription's thread count on `cores` physical cores. What the others leave free is
// used; under load, with autogroup on, a group of its own gets about one group's share, where
// every extra thread only waits at the barriers (as few as one thread); with it off, each
// thread competes for itself and fewer than half the cores lose more than they save.
int recognizerThreadsUnder(int cores, const CpuCompetition& competition);

} // namespace platform
