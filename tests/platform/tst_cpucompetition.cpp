#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include "platform/CpuCompetition.h"
#include "support/BackgroundLoad.h"
#include "support/ThisProcess.h"

Q_DECLARE_METATYPE(platform::CpuCompetition)
Q_DECLARE_METATYPE(platform::RunnableLook)

namespace {

constexpr unsigned kKernelThread = 0x00200000u;

// `loops` sessions of one runnable task each, plus sessions of the sizes in `builds`.
platform::CpuCompetition sessions(bool autogroup, int loops, QList<int> builds = {})
{
    platform::CpuCompetition competition;
    competition.groupedBySession = autogroup;
    int session = 1000;
    for (int i = 0; i < loops; ++i)
        competition.runnableBySession[session++] = 1;
    for (const int tasks : builds)
        competition.runnableBySession[session++] = tasks;
    return competition;
}

platform::CpuCompetition ownSession(bool autogroup, int tasks)
{
    platform::CpuCompetition competition;
    competition.groupedBySession = autogroup;
    competition.runnableInOwnSession = tasks;
    return competition;
}

platform::CpuCompetition kernelThreads(bool autogroup, int tasks)
{
    platform::CpuCompetition competition;
    competition.groupedBySession = autogroup;
    competition.runnableKernelThreads = tasks;
    return competition;
}

// A task's stat line as the kernel writes it (52 fields), with the fields the reading uses.
std::string statLine(
    const std::string& command, char state, int session, unsigned flags, int cpu, int tid = 4242)
{
    std::string line = std::to_string(tid) + " (" + command + ") " + state + " 1 " // ppid
        + std::to_string(session) + ' ' // pgrp
        + std::to_string(session) + " 0 -1 " + std::to_string(flags);
    for (int field = 10; field <= 52; ++field)
        line += ' ' + (field == 39 ? std::to_string(cpu) : std::to_string(field * 7));
    return line + '\n';
}

platform::TaskStat task(int session, unsigned flags = 0)
{
    platform::TaskStat stat;
    stat.state = 'R';
    stat.session = session;
    stat.flags = flags;
    stat.cpu = 0;
    return stat;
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

// The calling thread's read calls so far, as the kernel counts them: one per /proc file read.
long long readCallsOfThisThread()
{
    QFile file(QStringLiteral("/proc/thread-self/io"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("syscr:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A forked child that ends with this process and is killed with the object.
class Child
{
public:
    template <typename Body> explicit Child(Body body)
    {
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            body();
            _exit(0);
        }
    }
    ~Child()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    pid_t m_pid = -1;
};

// A pipe whose ends the child and the test share.
struct Pipe
{
    int ends[2] { -1, -1 };
    Pipe() { (void)::pipe2(ends, O_CLOEXEC); }
    ~Pipe()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    void send() const { (void)!::write(ends[1], "x", 1); }
    void receive() const
    {
        char byte;
        (void)!::read(ends[0], &byte, 1);
    }
};

// Whether `tid` of this process sleeps in a timed wait now (the reading's pauses between looks).
bool inTimedSleep(int statFd, int wchanFd)
{
    char buffer[512];
    const ssize_t got = ::pread(statFd, buffer, sizeof buffer - 1, 0);
    if (got <= 0) return false;
    buffer[got] = 0;
    const char* close = std::strrchr(buffer, ')');
    if (!close || close[1] == 0 || close[2] != 'S') return false;
    const ssize_t named = ::pread(wchanFd, buffer, sizeof buffer - 1, 0);
    if (named <= 0) return false;
    buffer[named] = 0;
    return std::strstr(buffer, "nanosleep") != nullptr;
}

// A task runnable at the reading's first look and asleep at its second, as a compositor's frame
// is: at each signal it spins, watching the reading thread, and sleeps again as soon as that
// thread enters its second pause (the one between the two looks). It runs first in its group
// and session, so that it sees the pause at once even on a loaded machine.
void runnableAtTheFirstLookOnly(pid_t reader, const Pipe& go)
{
    setsid();
    setpriority(PRIO_PROCESS, 0, -20);
    if (FILE* group = std::fopen("/proc/self/autogroup", "w")) {
        std::fputs("-20", group);
        std::fclose(group);
    }
    const std::string task = "/proc/" + std::to_string(reader) + "/task/" + std::to_string(reader);
    const int statFd = ::open((task + "/stat").c_str(), O_RDONLY);
    const int wchanFd = ::open((task + "/wchan").c_str(), O_RDONLY);
    for (;;) {
        go.receive();
        // One that misses the pause stops all the same, so the next round starts in step.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        bool sleeping = false;
        for (int pauses = 0; pauses < 2 && std::chrono::steady_clock::now() < giveUp;) {
            const bool now = inTimedSleep(statFd, wchanFd);
            if (now && !sleeping) ++pauses;
            sleeping = now;
        }
    }
}

// A busy loop in a session of its own on one CPU; its session's group at `nice`.
[[noreturn]] void spinOn(int cpu, int nice)
{
    setsid();
    if (FILE* group = std::fopen("/proc/self/autogroup", "w")) {
        std::fprintf(group, "%d", nice);
        std::fclose(group);
    }
    setpriority(PRIO_PROCESS, 0, nice);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
    volatile unsigned long count = 0;
    for (;;)
        count = count + 1;
}

void idleThreads(int count, const Pipe& ready)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    for (int i = 0; i < count; ++i) {
        pthread_t thread;
        if (pthread_create(
                &thread, &attributes,
                [](void*) -> void* {
                    for (;;)
                        pause();
                },
                nullptr)
            != 0)
            break;
    }
    ready.send();
    for (;;)
        pause();
}

} // namespace

class TestCpuCompetition : public QObject
{
    Q_OBJECT
private slots:
    // What bench/busy measured on 8 cores (the best fixed count, or within its noise), and
    // the cases the scheduler's weights decide.
    void threadsUnderLoad_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<platform::CpuCompetition>("competition");
        QTest::addColumn<int>("threads");
        QTest::newRow("quiet, autogroup on") << 8 << sessions(true, 0) << 8;
        QTest::newRow("quiet, autogroup off") << 8 << sessions(false, 0) << 8;
        QTest::newRow("on, 4 loops: the free cores") << 8 << sessions(true, 4) << 4;
        QTest::newRow("on, 8 loops: one thread, no barriers") << 8 << sessions(true, 8) << 1;
        QTest::newRow("on, 12 loops") << 8 << sessions(true, 12) << 1;
        QTest::newRow("on, 8 busy kernel threads weigh as 8 loops")
            << 8 << kernelThreads(true, 8) << 1;
        QTest::newRow("on, 2 busy kernel threads") << 8 << kernelThreads(true, 2) << 6;
        QTest::newRow("on, a build of 8 in one session: every core")
            << 8 << sessions(true, 0, { 8 }) << 8;
        QTest::newRow("on, a build of 16 in one session") << 8 << sessions(true, 0, { 16 }) << 8;
        // The loop's core is left, and one where two of the build's tasks share.
        QTest::newRow("on, a build and a loop elsewhere") << 8 << sessions(true, 1, { 8 }) << 6;
        QTest::newRow("on, a build of 4 in one session") << 8 << sessions(true, 0, { 4 }) << 4;
        QTest::newRow("on, 8 loops in the app's own session") << 8 << ownSession(true, 8) << 8;
        QTest::newRow("off, 2 loops") << 8 << sessions(false, 2) << 6;
        QTest::newRow("off, 4 loops") << 8 << sessions(false, 4) << 4;
        QTest::newRow("off, 8 loops") << 8 << sessions(false, 8) << 8;
        QTest::newRow("off, 12 loops") << 8 << sessions(false, 12) << 8;
        QTest::newRow("off, 16 loops") << 8 << sessions(false, 16) << 8;
        QTest::newRow("off, a build of 8 counts thread by thread")
            << 8 << sessions(false, 0, { 8 }) << 8;
        QTest::newRow("off, 8 loops in the app's own session") << 8 << ownSession(false, 8) << 8;
        QTest::newRow("off, 3 cores, 3 loops: not fewer than half") << 3 << sessions(false, 3) << 3;
        QTest::newRow("off, 7 cores, 7 loops") << 7 << sessions(false, 7) << 7;
        QTest::newRow("one core, loaded") << 1 << sessions(false, 3) << 1;
        QTest::newRow("one core, grouped") << 1 << sessions(true, 3) << 1;
        QTest::newRow("no cores read") << 0 << sessions(true, 0) << 1;
    }
    void threadsUnderLoad()
    {
        QFETCH(int, cores);
        QFETCH(platform::CpuCompetition, competition);
        QFETCH(int, threads);
        QCOMPARE(platform::recognizerThreadsUnder(cores, competition), threads);
    }

    // The command name is the program's own choice: anything, blanks and ')' included.
    void statLinesAreReadAfterTheCommandName_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << "bash";
        QTest::newRow("blanks") << "Web Content";
        QTest::newRow("looks like fields") << "a) R 1 (";
        QTest::newRow("closing parenthesis last") << "x) S 9 9)";
    }
    void statLinesAreReadAfterTheCommandName()
    {
        QFETCH(QString, command);
        const auto stat = platform::parseTaskStat(
            statLine(command.toStdString(), 'R', 777, kKernelThread | 0x40, 5));
        QVERIFY(stat);
        QCOMPARE(stat->state, 'R');
        QCOMPARE(stat->session, 777);
        QVERIFY(stat->isKernelThread());
        QCOMPARE(stat->cpuTicks, 14 * 7 + 15 * 7);
        QCOMPARE(stat->cpu, 5);
    }

    void cutLinesAreRefused_data()
    {
        QTest::addColumn<QString>("line");
        const QString whole = QString::fromStdString(statLine("cat", 'R', 1, 0, 3));
        QTest::newRow("empty") << QString();
        QTest::newRow("no command") << "4242 R 1 1 1";
        QTest::newRow("nothing after the command") << "4242 (cat)";
        QTest::newRow("cut before the CPU") << whole.section(' ', 0, 37);
    }
    void cutLinesAreRefused()
    {
        QFETCH(QString, line);
        QVERIFY(!platform::parseTaskStat(line.toStdString()));
    }

    // Only tasks runnable at both looks count; each counts where the scheduler puts it.
    void looksCombine()
    {
        const int own = 50;
        const platform::RunnableLook first { { 1, task(100) }, { 2, task(100) }, { 3, task(200) },
            { 4, task(0, kKernelThread) }, { 5, task(own) }, { 6, task(300) }, { 7, task(0) } };
        const platform::RunnableLook second { { 1, task(100) }, { 2, task(100) }, { 3, task(200) },
            { 4, task(0, kKernelThread) }, { 5, task(own) }, { 8, task(400) }, { 7, task(0) } };
        const auto competition = platform::competitionFromLooks(first, second, own, true);
        QVERIFY(competition.groupedBySession);
        QCOMPARE(competition.runnableBySession.value(100), 2);
        QCOMPARE(competition.runnableBySession.value(200), 1);
        // Runnable at one look only: a passing wake-up.
        QVERIFY(!competition.runnableBySession.contains(300));
        QVERIFY(!competition.runnableBySession.contains(400));
        QCOMPARE(competition.runnableKernelThreads, 1);
        QCOMPARE(competition.runnableInOwnSession, 1);
        // Session 0 without the kernel's flag is a program (a container's first process).
        QCOMPARE(competition.runnableBySession.value(0), 1);
        QCOMPARE(competition.runnableBySession.size(), 3);
    }

    // Read from the real /proc: busy programs on this process's CPUs count, each under its
    // session; the same programs on CPUs it may not use do not. Other programs on the machine
    // may be counted too; only this test's own are checked.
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

    // A busy program that the scheduler starves on a crowded core (here: beside a far heavier
    // group) may not be charged one tick while the reading pauses; it waits to run all the
    // same, and counts.
    void aStarvedBusyProgramCounts()
    {
        const int cpu = thisprocess::allowedCpus().last();
        const Child heavy([cpu] { spinOn(cpu, 0); });
        const Child starved([cpu] { spinOn(cpu, 19); });
        // Both run on that CPU by now.
        QTRY_VERIFY(platform::readCpuCompetition().runnableBySession.contains(int(heavy.pid())));
        for (int round = 0; round < 3; ++round) {
            const auto competition = platform::readCpuCompetition();
            QVERIFY2(competition.runnableBySession.value(int(heavy.pid())) == 1,
                qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY2(competition.runnableBySession.value(int(starved.pid())) == 1,
                qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // Programs started from the app's own terminal share its session (and its scheduling
    // group): counted apart from the other sessions.
    void theOwnSessionCountsApart()
    {
        const BackgroundLoad load(2, { .ownSession = false, .cpus = {} });
        QTRY_VERIFY(platform::readCpuCompetition().runnableInOwnSession >= 2);
        QVERIFY(!platform::readCpuCompetition().runnableBySession.contains(int(getsid(0))));
    }

    // A task runnable at one look only, a passing wake-up, is no competitor; a busy loop is.
    // Read from the real /proc with real processes: the second look reads the tasks again.
    // The passing task must fall asleep within the reading's 10 ms pause; on a crowded machine
    // it can miss that window and is then rightly counted, so two rounds that leave it out
    // suffice. A reading that takes one look counts it in every round.
    void aTaskRunnableAtOneLookOnlyDoesNotCount()
    {
        constexpr int kMaxRounds = 20;
        constexpr int kPassesWanted = 2;
        const BackgroundLoad loop(1, { .ownSession = true, .cpus = {} });
        const Pipe go;
        const pid_t reader = getpid(); // the reading runs on this, the main, thread
        const Child passing([&] { runnableAtTheFirstLookOnly(reader, go); });
        int rounds = 0;
        int passes = 0;
        while (rounds < kMaxRounds && passes < kPassesWanted) {
            ++rounds;
            go.send();
            const auto competition = platform::readCpuCompetition();
            if (!competition.runnableBySession.contains(int(passing.pid()))) ++passes;
            QCOMPARE(competition.runnableBySession.value(int(loop.pids().front())), 1);
            // Past the passing task's own limit: asleep again before the next signal.
            QThread::msleep(350);
        }
        QVERIFY2(passes >= kPassesWanted,
            qPrintable(QStringLiteral("left out in %1 of %2 rounds").arg(passes).arg(rounds)));
    }

    // Only the threads of processes that used the CPU are read: a program with thousands of
    // sleeping threads costs the reading its two reads, not one per thread.
    void processesThatUsedNoCpuAreNotRead()
    {
        constexpr int kThreads = 2000;
        const Pipe ready;
        const Child idle([&] { idleThreads(kThreads, ready); });
        ready.receive();
        QTRY_COMPARE(QDir(QStringLiteral("/proc/%1/task").arg(idle.pid()))
                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                         .size(),
            kThreads + 1);
        // A machine with nothing else runnable is read no further.
        const BackgroundLoad loop(1, { .ownSession = true, .cpus = {} });
        long long fewest = -1;
        for (int round = 0; round < 3; ++round) {
            const long long before = readCallsOfThisThread();
            QVERIFY(before >= 0);
            const auto competition = platform::readCpuCompetition();
            const long long reads = readCallsOfThisThread() - before;
            QCOMPARE(competition.runnableBySession.value(int(loop.pids().front())), 1);
            fewest = fewest < 0 ? reads : std::min(fewest, reads);
        }
        // Other busy programs of the machine are read too: the fewest of three readings.
        QVERIFY2(fewest < kThreads, qPrintable(QStringLiteral("%1 reads").arg(fewest)));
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
