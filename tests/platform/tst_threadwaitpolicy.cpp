#include <sys/resource.h>
#include <algorithm>
#include <unistd.h>

#include <omp.h>

#include <QCoreApplication>
#include <QProcess>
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
        // The other workers wait at a barrier while the first sleeps 20 ms, 20 times: spinning,
        // each burns up to 20 x 20 ms of CPU (libgomp's default spins ~5 ms each time on these
        // machines); sleeping, almost none. No more threads than CPUs, where libgomp would cut
        // its spinning short by itself and hide the setting.
        const int team = std::clamp(omp_get_num_procs(), 2, 4);
        const double before = cpuSecondsOfThisProcess();
        for (int round = 0; round < 20; ++round) {
#pragma omp parallel num_threads(team)
            {
                if (omp_get_thread_num() == 0) usleep(20000);
#pragma omp barrier
            }
        }
        const double burnt = (cpuSecondsOfThisProcess() - before) / (team - 1);
        QVERIFY2(burnt < 0.05, qPrintable(QString("%1 s of CPU while waiting").arg(burnt)));
    }

    // A user who sets the runtime's waiting gets it: the bounded spin is only our default.
    void usersOwnSettingIsKept_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("spins");
        QTest::newRow("OMP_WAIT_POLICY=ACTIVE") << "OMP_WAIT_POLICY"
                                                << "ACTIVE" << true;
        QTest::newRow("OMP_WAIT_POLICY=PASSIVE") << "OMP_WAIT_POLICY"
                                                 << "PASSIVE" << false;
        QTest::newRow("GOMP_SPINCOUNT=infinite") << "GOMP_SPINCOUNT"
                                                 << "infinite" << true;
    }
    void usersOwnSettingIsKept()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, spins);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("OMP_WAIT_POLICY"));
        environment.remove(QStringLiteral("GOMP_SPINCOUNT"));
        environment.insert(variable, value);
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationDirPath() + "/omp_wait_probe");
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        const QStringList lines = QString::fromLatin1(probe.readAllStandardOutput()).split('\n');
        QVERIFY(lines.size() >= 2);
        QVERIFY2(lines[0].contains(variable + '=' + value), qPrintable(lines[0]));
        if (variable == "OMP_WAIT_POLICY") QVERIFY(lines[0].endsWith("GOMP_SPINCOUNT=(unset)"));
        // A worker spinning through 0.8 s of waiting uses far more than 0.15 s of CPU even on a
        // loaded machine; sleeping, almost none.
        const double burnt = lines[1].toDouble();
        if (spins)
            QVERIFY2(burnt > 0.15, qPrintable(QString("%1 s of CPU while waiting").arg(burnt)));
        else
            QVERIFY2(burnt < 0.1, qPrintable(QString("%1 s of CPU while waiting").arg(burnt)));
    }
};

QTEST_GUILESS_MAIN(TestThreadWaitPolicy)
#include "tst_threadwaitpolicy.moc"
