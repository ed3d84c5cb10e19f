#pragma once

#include <vector>

#include <sys/types.h>

// CPU-bound child processes that stand for the user's other programs; killed with the object.
class BackgroundLoad
{
public:
    struct Placement
    {
        // Each loop in a session of its own: with the kernel's autogroup scheduling on, that is
        // a scheduling group of its own, as a build started from another terminal is.
        bool ownSession = false;
        // All loops in one new session (one scheduling group), as a parallel build started from
        // another terminal: a leader process starts them.
        bool sharedSession = false;
        // The CPUs the loops may run on; empty: the caller's.
        std::vector<int> cpus;
    };

    BackgroundLoad(int processes, const Placement& placement);
    ~BackgroundLoad();
    // Each loop's process id; with ownSession also its session's; with sharedSession, the
    // leader's (the session's).
    const std::vector<pid_t>& pids() const { return m_children; }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::vector<pid_t> m_children;
};
