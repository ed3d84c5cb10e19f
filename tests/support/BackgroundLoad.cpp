#include "support/BackgroundLoad.h"

#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a forked child: ends with `parent` (a bench or test killed by its time limit runs no
// destructor: the loops end with it instead of loading the machine for the next measurement).
void endWith(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
}

[[noreturn]] void spin(const std::vector<int>& cpus)
{
    if (!cpus.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : cpus)
            CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    volatile unsigned long count = 0;
    for (;;)
        count = count + 1;
}

} // namespace

BackgroundLoad::BackgroundLoad(int processes, const Placement& placement)
{
    const pid_t parent = getpid();
    if (placement.sharedSession) {
        if (processes <= 0) return;
        const pid_t leader = fork();
        if (leader == 0) {
            endWith(parent);
            setsid();
            const pid_t self = getpid();
            for (int i = 0; i < processes; ++i)
                if (fork() == 0) {
                    endWith(self);
                    spin(placement.cpus);
                }
            for (;;)
                pause();
        }
        if (leader > 0) m_children.push_back(leader);
        return;
    }
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            endWith(parent);
            if (placement.ownSession) setsid();
            spin(placement.cpus);
        }
        if (pid > 0) m_children.push_back(pid);
    }
}

BackgroundLoad::~BackgroundLoad()
{
    for (const pid_t pid : m_children)
        kill(pid, SIGKILL);
    for (const pid_t pid : m_children)
        waitpid(pid, nullptr, 0);
}
