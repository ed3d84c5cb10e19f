#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include <QFile>
#include <QFuture>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "TestModelWriter.h"
#include "platform/WhisperRecognizer.h"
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

// The OpenMP runtime's workers for this thread's parallel regions: threads inherit the name of
// the thread that starts them, and nothing else here starts unnamed threads from this one.
int ompWorkers()
{
    return thisprocess::threadsNamed(thisprocess::ownThreadName()) - 1;
}

// What the test tells the recogniser the machine is doing, and where and how often it asked.
struct FakeReading
{
    std::mutex mutex;
    platform::CpuCompetition competition;
    std::atomic<int> reads = 0;
    std::thread::id lastReader;
    std::chrono::milliseconds takes { 0 };

    std::function<platform::CpuCompetition()> reader()
    {
        return [this] {
            std::this_thread::sleep_for(takes);
            std::lock_guard lock(mutex);
            lastReader = std::this_thread::get_id();
            ++reads;
            return competition;
        };
    }
};

platform::CpuCompetition loopsInTheirOwnSessions(int loops)
{
    platform::CpuCompetition competition;
    competition.groupedBySession = true;
    for (int i = 0; i < loops; ++i)
        competition.runnableBySession[1000 + i] = 1;
    return competition;
}

} // namespace

// The threads whisper.cpp really runs a dictation on, read from the process, under the CPUs a
// user may give the app (taskset, a container's cpuset). What the machine's other programs
// take is the test's to say: the rule itself is tst_cpucompetition's, and the real reading's.
class TestRecognizerThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("model.bin"));
        const std::string written = testmodel::write(testmodel::mini(), path.toStdString());
        QVERIFY2(written.empty(), written.c_str());
        platform::WhisperRecognizer::LoadOptions options;
        options.readCompetition = m_reading.reader();
        QString error;
        m_recognizer = platform::WhisperRecognizer::load(path, options, &error);
        QVERIFY2(m_recognizer, qPrintable(error));
        m_clip.resize(2 * 16000);
        for (qsizetype i = 0; i < m_clip.size(); ++i)
            m_clip[i] = 0.1f * std::sin(float(i) * 0.05f);
    }

    void init()
    {
        std::lock_guard lock(m_reading.mutex);
        m_reading.competition = {};
        m_reading.reads = 0;
        m_reading.takes = std::chrono::milliseconds(0);
    }

    void oneThreadPerPhysicalCoreOfTheAffinity_data()
    {
        QTest::addColumn<int>("cores");
        QTest::newRow("one core") << 1;
        QTest::newRow("two cores") << 2;
        QTest::newRow("three cores") << 3;
        QTest::newRow("fewer again") << 2;
    }
    void oneThreadPerPhysicalCoreOfTheAffinity()
    {
        QFETCH(int, cores);
        const QList<int> cpus = cpusOnDistinctCores(cores);
        if (cpus.size() < cores) QSKIP("this machine has fewer cores");
        const thisprocess::CpuRestriction restriction(cpus);
        QVERIFY(restriction.applied());
        QCOMPARE(threadsOfADictation(), cores);
        // A single thread runs without a team. Workers beyond a smaller team leave when it
        // starts.
        QTRY_COMPARE(ompWorkers(), cores - 1);
    }

    // Busy programs, each started from a terminal of its own, on one of its three cores: the
    // dictation runs on the two they leave; on all three, on one.
    void busyProgramsTakeThreads()
    {
        const QList<int> cpus = cpusOnDistinctCores(3);
        if (cpus.size() < 3) QSKIP("needs three cores");
        const thisprocess::CpuRestriction restriction(cpus);
        QVERIFY(restriction.applied());
        m_reading.competition = loopsInTheirOwnSessions(1);
        QCOMPARE(threadsOfADictation(), 2);
        QTRY_COMPARE(ompWorkers(), 1);
        m_reading.competition = loopsInTheirOwnSessions(3);
        QCOMPARE(threadsOfADictation(), 1);
        m_reading.competition = {};
        QCOMPARE(threadsOfADictation(), 3);
    }

    // Without a recording to read during, each dictation reads on its own thread.
    void eachDictationReadsTheMachine()
    {
        const thisprocess::CpuRestriction restriction(cpusOnDistinctCores(1));
        QVERIFY(restriction.applied());
        for (int dictation = 0; dictation < 2; ++dictation) {
            QVERIFY(!m_recognizer->transcribeNow(m_clip, {}).error);
            QCOMPARE(m_recognizer->lastThreadCount(), 1);
        }
        QCOMPARE(m_reading.reads, 2);
        QCOMPARE(m_reading.lastReader, std::this_thread::get_id());
    }

    // Read while the user speaks: the transcription takes no reading of its own, and uses the
    // one taken then.
    void aReadingTakenWhileTheUserSpeaksIsUsed()
    {
        const QList<int> cpus = cpusOnDistinctCores(3);
        if (cpus.size() < 3) QSKIP("needs three cores");
        const thisprocess::CpuRestriction restriction(cpus);
        QVERIFY(restriction.applied());
        m_reading.competition = loopsInTheirOwnSessions(1);
        m_recognizer->prepare();
        QTRY_COMPARE(m_reading.reads, 1);
        QVERIFY(m_reading.lastReader != std::this_thread::get_id());
        // The machine has changed since; the dictation is the one the recording was read for.
        m_reading.competition = {};
        QCOMPARE(threadsOfADictation(), 2);
        QCOMPARE(m_reading.reads, 1);
        // Used once: the next dictation without a recording reads again.
        QCOMPARE(threadsOfADictation(), 3);
        QCOMPARE(m_reading.reads, 2);
    }

    // A recording shorter than the reading: the transcription waits for what is left of it
    // instead of starting a second one; a second start meanwhile does not start another.
    void aShortRecordingWaitsForItsReading()
    {
        const QList<int> cpus = cpusOnDistinctCores(3);
        if (cpus.size() < 3) QSKIP("needs three cores");
        const thisprocess::CpuRestriction restriction(cpus);
        QVERIFY(restriction.applied());
        m_reading.competition = loopsInTheirOwnSessions(1);
        m_reading.takes = std::chrono::milliseconds(300);
        m_recognizer->prepare();
        m_recognizer->prepare();
        QCOMPARE(threadsOfADictation(), 2);
        QCOMPARE(m_reading.reads, 1);
    }

    // A fixed count asks nothing of the machine.
    void aFixedCountReadsNothing()
    {
        platform::WhisperRecognizer::LoadOptions options;
        options.threads = 3;
        options.readCompetition = m_reading.reader();
        QString error;
        const auto fixed = platform::WhisperRecognizer::load(
            m_dir.filePath(QStringLiteral("model.bin")), options, &error);
        QVERIFY2(fixed, qPrintable(error));
        fixed->prepare();
        QVERIFY2(fixed->warmUp(nullptr, &error), qPrintable(error));
        QCOMPARE(fixed->lastThreadCount(), 3);
        QTest::qWait(50);
        QCOMPARE(m_reading.reads, 0);
    }

private:
    // An inference that stops after its first token: it chooses its threads and runs its team
    // as a dictation does, without decoding the generated model's text, whose thousands of
    // barriers a busy machine makes take minutes.
    int threadsOfADictation()
    {
        QString error;
        return m_recognizer->warmUp(nullptr, &error) ? m_recognizer->lastThreadCount() : -1;
    }

    QTemporaryDir m_dir;
    FakeReading m_reading;
    std::shared_ptr<platform::WhisperRecognizer> m_recognizer;
    QList<float> m_clip;
};

QTEST_GUILESS_MAIN(TestRecognizerThreads)
#include "tst_recognizerthreads_whisper.moc"
