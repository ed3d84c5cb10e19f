#include "support/BackgroundLoad.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

BackgroundLoad::BackgroundLoad(int processes)
{
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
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
