#include <sched.h>

#include <QTest>

#include "platform/CpuTopology.h"
#include "platform/IdleCores.h"

using platform::IdleCores;

namespace {

// Two readings of a 4-CPU machine 100 ms apart (10 ticks per CPU): cpu0 and cpu1 busy, cpu2
// idle, cpu3 half idle. The summing line is rounded once by the kernel, the CPU lines each on
// their own, as /proc/stat prints them.
const QByteArray kBefore = "cpu  4000 10 1000 20000 100 0 50 0 0 0\n"
                           "cpu0 1000 5 250 5000 25 0 10 0 0 0\n"
                           "cpu1 1000 5 250 5000 25 0 10 0 0 0\n"
                           "cpu2 1000 0 250 5000 25 0 20 0 0 0\n"
                           "cpu3 1000 0 250 5000 25 0 10 0 0 0\n"
                           "intr 123456 0 9 0\n"
                           "ctxt 987654\n"
                           "cpufreq 1 2 3 4\n"
                           "cpu7 garbage\n"
                           "procs_running 3\n";
const QByteArray kAfter = "cpu  4024 10 1000 20015 101 0 50 0 0 0\n"
                          "cpu0 1008 5 252 5000 25 0 10 0 0 0\n"
                          "cpu1 1009 5 251 5000 25 0 10 0 0 0\n"
                          "cpu2 1000 0 250 5009 26 0 20 0 0 0\n"
                          "cpu3 1005 0 250 5005 25 0 10 0 0 0\n";

} // namespace

// How many idle cores a transcription sees and how many threads that gives it.
class TestIdleCores : public QObject
{
    Q_OBJECT
private slots:
    void parsesTheSumAndEachCpu()
    {
        const IdleCores::Reading reading = IdleCores::parse(kBefore);
        QCOMPARE(reading.size(), 5); // the sum and cpu0..cpu3; no other line, no broken one
        QCOMPARE(reading[-1].idle, 20100u); // idle + iowait
        QCOMPARE(reading[-1].total, 25160u); // guest time is already in user and nice
        QCOMPARE(reading[2].idle, 5025u);
        QCOMPARE(reading[2].total, 6295u);
        QVERIFY(IdleCores::parse("").isEmpty());
        QVERIFY(IdleCores::parse("cpu0 1 2\n").isEmpty()); // too few fields
    }

    void idleCoresBetweenTwoReadings_data()
    {
        QTest::addColumn<QList<int>>("cpus");
        QTest::addColumn<double>("idle");
        // All CPUs: the summing line, 16 of 40 ticks idle (its CPU lines add up to 15).
        QTest::newRow("every CPU") << QList<int> { 0, 1, 2, 3 } << 4 * 16.0 / 40.0;
        // A subset: its own lines. cpu2 10/10 idle, cpu3 5/10.
        QTest::newRow("the idle and the half-idle CPU") << QList<int> { 2, 3 } << 1.5;
        QTest::newRow("the busy CPUs") << QList<int> { 0, 1 } << 0.0;
        QTest::newRow("a CPU the readings lack") << QList<int> { 2, 9 } << 1.0;
        QTest::newRow("none") << QList<int> {} << 0.0;
    }
    void idleCoresBetweenTwoReadings()
    {
        QFETCH(QList<int>, cpus);
        QFETCH(double, idle);
        const double measured
            = IdleCores::between(IdleCores::parse(kBefore), IdleCores::parse(kAfter), cpus);
        QVERIFY2(qAbs(measured - idle) < 1e-9, qPrintable(QString::number(measured)));
    }

    void countersThatDidNotAdvanceCountAsNothing()
    {
        // A CPU taken offline and back restarts its counters; the same reading twice has no
        // time between.
        const QByteArray reset = "cpu0 10 0 5 20 0 0 0 0 0 0\ncpu1 1009 5 251 5000 25 0 10 0 0 0\n";
        const auto before = IdleCores::parse(kBefore);
        QCOMPARE(IdleCores::between(before, IdleCores::parse(reset), { 0, 1, 2, 3 }), 0.0);
        QCOMPARE(IdleCores::between(before, before, { 0, 1, 2, 3 }), 0.0);
    }

    void threadsFollowTheIdleCores_data()
    {
        QTest::addColumn<double>("idle");
        QTest::addColumn<int>("cpus");
        QTest::addColumn<int>("physical");
        QTest::addColumn<int>("threads");
        QTest::newRow("quiet 8 cores") << 7.8 << 8 << 8 << 8;
        QTest::newRow("half busy") << 4.3 << 8 << 8 << 4;
        QTest::newRow("rounds to nearest") << 2.6 << 8 << 8 << 3;
        QTest::newRow("fully busy: one") << 0.0 << 8 << 8 << 1;
        QTest::newRow("overloaded: one") << 0.2 << 8 << 8 << 1;
        QTest::newRow("hyper-threads: physical cores") << 8.0 << 8 << 4 << 4;
        QTest::newRow("hyper-threads half idle") << 4.0 << 8 << 4 << 2;
        QTest::newRow("2-core CI, quiet") << 1.9 << 2 << 2 << 2;
        QTest::newRow("2-core CI, busy") << 0.7 << 2 << 2 << 1;
        QTest::newRow("more idle than cores (rounding)") << 9.0 << 8 << 8 << 8;
        QTest::newRow("no CPU list") << 3.0 << 0 << 6 << 6;
    }
    void threadsFollowTheIdleCores()
    {
        QFETCH(double, idle);
        QFETCH(int, cpus);
        QFETCH(int, physical);
        QFETCH(int, threads);
        QCOMPARE(IdleCores::threadsFor(idle, cpus, physical), threads);
    }

    void staysWithinTheProcessAffinity()
    {
        cpu_set_t saved;
        QCOMPARE(sched_getaffinity(0, sizeof saved, &saved), 0);
        const QList<int> all = IdleCores::allowedCpus();
        QVERIFY(!all.isEmpty());
        const int whole = IdleCores::threadsNow(std::chrono::milliseconds(20));
        QVERIFY(whole >= 1 && whole <= platform::physicalCoreCount());

        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(all.last(), &one);
        QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        const QList<int> pinned = IdleCores::allowedCpus();
        const int threads = IdleCores::threadsNow(std::chrono::milliseconds(20));
        QCOMPARE(sched_setaffinity(0, sizeof saved, &saved), 0);
        QCOMPARE(pinned, QList<int> { all.last() });
        QCOMPARE(threads, 1);
    }
};

QTEST_GUILESS_MAIN(TestIdleCores)
#include "tst_idlecores.moc"
