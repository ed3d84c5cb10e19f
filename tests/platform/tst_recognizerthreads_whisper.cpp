#include <sched.h>

#include <cmath>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "TestModelWriter.h"
#include "platform/WhisperRecognizer.h"
#include "support/BackgroundLoad.h"
#include "support/ThisProcess.h"

namespace {

QByteArray firstLine(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

// One CPU of each of the first `count` physical cores (hyper-threads share a core).
QList<int> cpusOnDistinctCores(int count)
{
    QList<int> cpus;
    QSet<QByteArray> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < count; ++cpu) {
        const QString topology = QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
        if (!QFile::exists(topology)) break;
        const QByteArray core
            = firstLine(topology + "physical_package_id") + ':' + firstLine(topology + "core_id");
        if (cores.contains(core)) continue;
        cores.insert(core);
        cpus.append(cpu);
    }
    return cpus;
}

int physicalCores()
{
    return int(cpusOnDistinctCores(CPU_SETSIZE).size());
}

// The OpenMP runtime's workers for this thread's parallel regions: threads inherit the name of
// the thread that starts them, and nothing else here starts unnamed threads from this one.
int ompWorkers()
{
    return thisprocess::threadsNamed(thisprocess::ownThreadName()) - 1;
}

} // namespace

// The threads whisper.cpp really runs a dictation on, read from the process, under the CPUs a
// user may give the app (taskset, a container's cpuset).
class TestRecognizerThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("model.bin"));
        const std::string written = testmodel::write(testmodel::mini(), path.toStdString());
        QVERIFY2(written.empty(), written.c_str());
        QString error;
        m_recognizer = platform::WhisperRecognizer::load(path, {}, &error);
        QVERIFY2(m_recognizer, qPrintable(error));
        m_clip.resize(2 * 16000);
        for (qsizetype i = 0; i < m_clip.size(); ++i)
            m_clip[i] = 0.1f * std::sin(float(i) * 0.05f);
    }

    void oneThreadPerPhysicalCoreOfTheAffinity_data()
    {
        QTest::addColumn<int>("cores");
        QTest::newRow("one core") << 1;
        QTest::newRow("two cores") << 2;
        QTest::newRow("three cores") << 3;
        QTest::newRow("every core") << physicalCores();
        QTest::newRow("fewer again") << 3;
    }
    void oneThreadPerPhysicalCoreOfTheAffinity()
    {
        QFETCH(int, cores);
        const QList<int> cpus = cpusOnDistinctCores(cores);
        if (cpus.size() < cores) QSKIP("this machine has fewer cores");
        const thisprocess::CpuRestriction restriction(cpus);
        QVERIFY(restriction.applied());
        const auto outcome = m_recognizer->transcribeNow(m_clip, {});
        QVERIFY2(!outcome.error, qPrintable(outcome.error.value_or(QString())));
        QCOMPARE(m_recognizer->lastThreadCount(), cores);
        // A single thread runs without a team. Workers beyond a smaller team leave when it
        // starts.
        QTRY_COMPARE(ompWorkers(), cores - 1);
    }

    // Busy programs, each started from a terminal of its own (a session, and with autogroup
    // on a scheduling group, of its own), on two of its four cores: the dictation runs on the
    // two they leave, under either scheduler setting. On cores it may not use they take
    // nothing.
    void busyProgramsOnItsCoresTakeThreads_data()
    {
        QTest::addColumn<bool>("onItsCores");
        QTest::addColumn<int>("threads");
        QTest::newRow("on its cores") << true << 2;
        QTest::newRow("on other cores") << false << 4;
    }
    void busyProgramsOnItsCoresTakeThreads()
    {
        QFETCH(bool, onItsCores);
        QFETCH(int, threads);
        const QList<int> all = cpusOnDistinctCores(CPU_SETSIZE);
        if (all.size() < 5) QSKIP("needs five cores");
        const QList<int> own = all.mid(0, 4);
        const thisprocess::CpuRestriction restriction(own);
        QVERIFY(restriction.applied());
        const QList<int> busy = onItsCores ? own.mid(0, 2) : all.mid(4);
        const BackgroundLoad load(
            2, { .ownSession = true, .cpus = std::vector<int>(busy.begin(), busy.end()) });
        // The programs start on this process's CPUs and move to theirs on their first turn;
        // a kernel thread busy at both looks may cost a thread once.
        QTRY_COMPARE(threadsOfADictation(), threads);
        QTRY_COMPARE(ompWorkers(), threads - 1);
    }

private:
    int threadsOfADictation()
    {
        const auto outcome = m_recognizer->transcribeNow(m_clip, {});
        return outcome.error ? -1 : m_recognizer->lastThreadCount();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<platform::WhisperRecognizer> m_recognizer;
    QList<float> m_clip;
};

QTEST_GUILESS_MAIN(TestRecognizerThreads)
#include "tst_recognizerthreads_whisper.moc"
