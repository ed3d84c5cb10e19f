// Started by tst_threadwaitpolicy with a user's environment: prints the waiting settings the
// OpenMP runtime started with, then the CPU seconds each worker used while it waited at a
// barrier for one that slept 0.8 s in all.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <omp.h>

#include "platform/ThreadWaitPolicy.h"

int main()
{
    std::printf("%s\n", qPrintable(platform::ThreadWaitPolicy::inEffect()));
    const auto cpuSeconds = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    // No more threads than the process has CPUs: libgomp cuts every spin short when its
    // threads outnumber them, whatever the settings say.
    const int team = std::clamp(omp_get_num_procs(), 2, 4);
    const double before = cpuSeconds();
    for (int round = 0; round < 40; ++round) {
#pragma omp parallel num_threads(team)
        {
            if (omp_get_thread_num() == 0) usleep(20000);
#pragma omp barrier
        }
    }
    std::printf("%.3f\n", (cpuSeconds() - before) / (team - 1));
    return 0;
}
