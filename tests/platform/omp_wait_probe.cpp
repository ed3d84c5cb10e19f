// Started by tst_threadwaitpolicy with a user's environment: prints the waiting settings the
// OpenMP runtime started with, then the CPU seconds three workers used while they waited at a
// barrier for a fourth that slept 0.8 s in all.
#include <sys/resource.h>
#include <unistd.h>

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
    const double before = cpuSeconds();
    for (int round = 0; round < 40; ++round) {
#pragma omp parallel num_threads(4)
        {
            if (omp_get_thread_num() == 0) usleep(20000);
#pragma omp barrier
        }
    }
    std::printf("%.3f\n", cpuSeconds() - before);
    return 0;
}
