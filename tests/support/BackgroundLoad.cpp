#include "support/BackgroundLoad.h"

#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

BackgroundLoad::BackgroundLoad(int processes, const Placement& placement)
{
    const pid_t parent = getpid();
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // A bench or test killed by its time limit runs no destructor: the loops end with it
            // instead of loading the machine for the next measurement.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            if (placement.ownSession) setsid();
            if (!placement.cpus.empty()) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (const int cpu : placement.cpus)
                    CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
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
