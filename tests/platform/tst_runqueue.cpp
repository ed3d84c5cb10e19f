#include <QTest>

#include "platform/CpuTopology.h"
#include "platform/RunQueue.h"
#include "support/BackgroundLoad.h"

// How many recogniser threads a dictation gets, from the programs competing for the cores.
class TestRunQueue : public QObject
{
    Q_OBJECT
private slots:
    void threadsForLoad_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("threads");
        QTest::newRow("quiet machine: every core") << 8 << 0 << 8;
        QTest::newRow("half the cores taken") << 8 << 4 << 4;
        QTest::newRow("three taken") << 8 << 3 << 5;
        QTest::newRow("as many programs as cores: half") << 8 << 8 << 4;
        QTest::newRow("more programs than cores: half") << 8 << 12 << 4;
        QTest::newRow("unknown: every core") << 8 << -1 << 8;
        QTest::newRow("odd count rounds up") << 3 << 9 << 2;
        QTest::newRow("one core") << 1 << 5 << 1;
        QTest::newRow("no core reported") << 0 << 0 << 1;
    }
    void threadsForLoad()
    {
        QFETCH(int, cores);
        QFETCH(int, others);
        QFETCH(int, threads);
        QCOMPARE(platform::threadsForLoad(cores, others), threads);
    }

    // Programs that keep running are counted (others may run too on a shared machine), and a
    // machine full of them gets half the cores' threads.
    void busyProgramsAreSeen()
    {
        const int cores = platform::physicalCoreCount();
        BackgroundLoad load(2 * cores);
        QVERIFY(platform::otherRunnableTasks() >= 2 * cores - 1);
        QCOMPARE(platform::threadsForLoad(cores, platform::otherRunnableTasks()), (cores + 1) / 2);
    }
};

QTEST_GUILESS_MAIN(TestRunQueue)
#include "tst_runqueue.moc"
