#include <sys/resource.h>
#include <unistd.h>

#include <omp.h>

#include <QTest>

#include "platform/ThreadWaitPolicy.h"

namespace {

double cpuSecondsOfThisProcess()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

// whisper.cpp's workers wait for each other at every operation through the OpenMP runtime.
// Its waiting policy must be the one set before the runtime read it, not its default.
class TestThreadWaitPolicy : public QObject
{
    Q_OBJECT
private slots:
    void setBeforeTheRuntimeReadsIt()
    {
        QCOMPARE(platform::ThreadWaitPolicy::inEffect(),
            QString("OMP_WAIT_POLICY=(unset) GOMP_SPINCOUNT=%1")
                .arg(platform::ThreadWaitPolicy::kSpinCount));
    }

    void waitingWorkersDoNotBurnTheCores()
    {
        // Three workers wait at a barrier while the first sleeps 20 ms, 20 times: spinning,
        // they burn up to 3 x 20 x 20 ms of CPU (libgomp's default spins ~5 ms each time on
        // these machines); sleeping, almost none.
        const double before = cpuSecondsOfThisProcess();
        for (int round = 0; round < 20; ++round) {
#pragma omp parallel num_threads(4)
            {
                if (omp_get_thread_num() == 0) usleep(20000);
#pragma omp barrier
            }
        }
        const double burnt = cpuSecondsOfThisProcess() - before;
        QVERIFY2(burnt < 0.1, qPrintable(QString("%1 s of CPU while waiting").arg(burnt)));
    }
};

QTEST_GUILESS_MAIN(TestThreadWaitPolicy)
#include "tst_threadwaitpolicy.moc"
