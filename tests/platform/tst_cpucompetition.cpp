#include <algorithm>

#include <QFile>
#include <QTest>

#include "platform/CpuCompetition.h"
#include "support/BackgroundLoad.h"
#include "support/ThisProcess.h"

Q_DECLARE_METATYPE(platform::CpuCompetition)

namespace {

// `tasks` sessions of one runnable task each, plus `extra` more sessions as given.
platform::CpuCompetition loops(bool autogroup, int tasks, QList<int> extra = {})
{
    platform::CpuCompetition competition;
    competition.groupedBySession = autogroup;
    int session = 1000;
    for (int i = 0; i < tasks; ++i)
        competition.runnableBySession[session++] = 1;
    for (const int more : extra)
        competition.runnableBySession[session++] = more;
    return competition;
}

bool counted(const platform::CpuCompetition& competition, const std::vector<pid_t>& sessions)
{
    return std::all_of(sessions.begin(), sessions.end(),
        [&](pid_t session) { return competition.runnableBySession.value(session) == 1; });
}

bool noneCounted(const platform::CpuCompetition& competition, const std::vector<pid_t>& sessions)
{
    return std::none_of(sessions.begin(), sessions.end(),
        [&](pid_t session) { return competition.runnableBySession.contains(session); });
}

} // namespace

class TestCpuCompetition : public QObject
{
    Q_OBJECT
private slots:
    // The rows bench/busy measured on 8 cores (busy loops, each in its own session), with the
    // best fixed count there, and a parallel build in one session.
    void threadsUnderLoad_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<platform::CpuCompetition>("competition");
        QTest::addColumn<int>("threads");
        QTest::newRow("quiet, autogroup on") << 8 << loops(true, 0) << 8;
        QTest::newRow("quiet, autogroup off") << 8 << loops(false, 0) << 8;
        QTest::newRow("on, 4 loops") << 8 << loops(true, 4) << 4;
        QTest::newRow("on, 8 loops: one group's share") << 8 << loops(true, 8) << 1;
        QTest::newRow("on, 12 loops") << 8 << loops(true, 12) << 1;
        QTest::newRow("on, a build of 8 tasks in one session: half")
            << 8 << loops(true, 0, { 8 }) << 4;
        QTest::newRow("on, a build and a loop") << 8 << loops(true, 1, { 8 }) << 4;
        QTest::newRow("off, 2 loops") << 8 << loops(false, 2) << 6;
        QTest::newRow("off, 4 loops") << 8 << loops(false, 4) << 4;
        QTest::newRow("off, 8 loops: at least half") << 8 << loops(false, 8) << 4;
        QTest::newRow("off, 12 loops") << 8 << loops(false, 12) << 4;
        QTest::newRow("one core, loaded") << 1 << loops(false, 3) << 1;
        QTest::newRow("one core, grouped") << 1 << loops(true, 3) << 1;
        QTest::newRow("no cores read") << 0 << loops(true, 0) << 1;
    }
    void threadsUnderLoad()
    {
        QFETCH(int, cores);
        QFETCH(platform::CpuCompetition, competition);
        QFETCH(int, threads);
        QCOMPARE(platform::recognizerThreadsUnder(cores, competition), threads);
    }

    // Read from the real /proc: busy programs on this process's CPUs count, each under its
    // session; the same programs on CPUs it may not use do not.
    void onlyTheProcesssOwnCpusCount()
    {
        const QList<int> cpus = thisprocess::allowedCpus();
        if (cpus.size() < 2) QSKIP("needs two CPUs");
        const QList<int> own = cpus.mid(0, cpus.size() / 2);
        const QList<int> others = cpus.mid(cpus.size() / 2);
        const thisprocess::CpuRestriction restriction(own);
        QVERIFY(restriction.applied());

        {
            const BackgroundLoad load(
                2, { .ownSession = true, .cpus = std::vector<int>(own.begin(), own.end()) });
            QTRY_VERIFY(counted(platform::readCpuCompetition(), load.pids()));
        }
        const BackgroundLoad elsewhere(
            2, { .ownSession = true, .cpus = std::vector<int>(others.begin(), others.end()) });
        // Once they have left this process's CPUs, where they were forked.
        QTRY_VERIFY(noneCounted(platform::readCpuCompetition(), elsewhere.pids()));
        QTest::qWait(200);
        QVERIFY(noneCounted(platform::readCpuCompetition(), elsewhere.pids()));
    }

    void theSchedulerSettingIsRead()
    {
        QFile file(QStringLiteral("/proc/sys/kernel/sched_autogroup_enabled"));
        if (!file.open(QIODevice::ReadOnly)) QSKIP("this kernel has no autogroup scheduling");
        QCOMPARE(platform::readCpuCompetition().groupedBySession, file.readAll().startsWith('1'));
    }
};

QTEST_GUILESS_MAIN(TestCpuCompetition)
#include "tst_cpucompetition.moc"
