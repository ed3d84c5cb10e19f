#include <chrono>
#include <functional>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

#include "audio/AudioDeviceService.h"
#include "desktop/Permissions.h"
#include "dictation/AudioRecorder.h"
#include "platform/AudioCapture.h"
#include "platform/AudioDeviceBackend.h"
#include "platform/Clock.h"
#include "platform/PermissionsBackend.h"
#include "platform/PulseAudioCapture.h"
#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/MemorySecretStore.h"
#include "support/PrivateSoundServer.h"
#include "support/TestMicrophone.h"
#include "support/ThisProcess.h"

using namespace std::chrono_literals;

namespace {

using Failure = platform::AudioCapture::Failure;

const platform::AudioInputFormat kMicFormat { 16000, 1, QStringLiteral("16000 Hz, 1 channels") };

// libpulse's loop threads: one per open capture, besides the device list's.
int soundThreads()
{
    return thisprocess::threadsNamed("threaded-ml");
}

// Sample `index` of a numbered speech: each its own value, exact in a float.
float numbered(qsizetype index)
{
    return float(index + 1) / 65536.0f;
}

// The heard samples as runs of numbered ones ("#1-#32000") and of other values, so that a
// failure says what was repeated, left out or added, and where.
QString describe(const QList<float>& heard, qsizetype spoken)
{
    const auto numberOf = [spoken](float sample) -> qint64 {
        const double number = double(sample) * 65536.0;
        const auto whole = qint64(number);
        return double(whole) == number && whole >= 1 && whole <= spoken ? whole : -1;
    };
    QStringList runs;
    for (qsizetype i = 0; i < heard.size();) {
        const qint64 first = numberOf(heard[i]);
        qsizetype end = i + 1;
        if (first > 0) {
            while (end < heard.size() && numberOf(heard[end]) == first + (end - i))
                ++end;
            runs.append(QStringLiteral("#%1-#%2").arg(first).arg(first + (end - i) - 1));
        } else {
            while (end < heard.size() && heard[end] == heard[i])
                ++end;
            runs.append(QStringLiteral("%1 x %2").arg(end - i).arg(heard[i]));
        }
        i = end;
    }
    return QStringLiteral("heard %1 of %2 samples: %3")
        .arg(heard.size())
        .arg(spoken)
        .arg(runs.join(QStringLiteral(", ")));
}

// Holds this thread, taking nothing from its queue, until `done` or the hang guard.
bool busyUntil(const std::function<bool()>& done, std::chrono::milliseconds guard)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > guard.count()) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A capture's chunks, gathered as the recorder does.
struct Gathered
{
    QList<float> samples;
    int interruptions = 0;
    std::optional<Failure> cause;

    void attach(platform::AudioCapture& capture)
    {
        QObject::connect(&capture, &platform::AudioCapture::chunkCaptured, &capture,
            [this](const QList<float>& chunk) { samples.append(chunk); });
        QObject::connect(
            &capture, &platform::AudioCapture::interrupted, &capture, [this](Failure failure) {
                ++interruptions;
                cause = failure;
            });
    }
};

// The test microphone of a FIFO of its own, held open until the source is unloaded.
class PlugInMicrophone
{
public:
    PlugInMicrophone(const PrivateSoundServer& server, const QString& folder)
        : m_server(server)
        , m_fifo(folder + QStringLiteral("/plugged.fifo"))
    {
        m_module = server.pactl({ "load-module", "module-pipe-source", "source_name=plugged",
            "file=" + m_fifo, "format=float32le", "rate=16000", "channels=1" });
    }
    ~PlugInMicrophone() { unplug(); }
    bool loaded() const
    {
        bool numbered = false;
        m_module.toUInt(&numbered);
        return numbered;
    }
    void speak(const QList<float>& samples)
    {
        qputenv("QUILLMAR_TEST_MIC_FIFO", m_fifo.toUtf8());
        testmic::speakInto(samples);
        m_server.use();
    }
    void unplug()
    {
        if (loaded()) m_server.pactl({ "unload-module", m_module });
        m_module.clear();
    }

private:
    const PrivateSoundServer& m_server;
    QString m_fifo;
    QString m_module;
};

// The real recorder on the system's capture and device list, the test microphone chosen
// before it starts, as a stored choice would be; its records in `folder`.
struct SystemRecorder
{
    explicit SystemRecorder(const QString& folder)
        : store(folder + QStringLiteral("/defaults"))
        , recorder(devices, backend, platform::AudioCaptureFactory::system(), settings, permissions,
              platform::Clock::system(), folder + QStringLiteral("/Recordings"))
    { }

    platform::UserDefaults store;
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
    platform::AudioDeviceBackend& backend = platform::AudioDeviceBackend::system();
    AudioDeviceService devices { backend };
    const bool micChosen = [this] {
        devices.selectDevice(QStringLiteral("mic"));
        return true;
    }();
    Permissions permissions { platform::PermissionsBackend::system() };
    AudioRecorder recorder;
};

} // namespace

// Captures against a sound server of the test's own, which it kills, restarts and stops
// (SIGSTOP, as a hung server is): the shared one serves the other tests meanwhile.
class TestCaptureStartPulse : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    PrivateSoundServer m_server;

private slots:
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", m_dir.path().toUtf8());
        const QString why = m_server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_server.use();
        m_spoken = testmic::speech(m_dir.path(), "One two three, the capture hears every word.");
        QVERIFY2(m_spoken.size() > 16000, "espeak-ng and sox made no speech");
    }

    void init()
    {
        m_server.resume();
        if (!m_server.isRunning()) {
            const QString why = m_server.start();
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        // The formats come from the device list, which reconnects by itself.
        QTRY_VERIFY_WITH_TIMEOUT(listsMic(), 10000);
    }

    // What a function spoke and nobody heard would begin the next one's recording.
    void cleanup()
    {
        m_server.resume();
        const qint64 left = testmic::waitingBytes();
        if (left > 0) testmic::takeUnheard(left / 4, 1000);
        if (!QTest::currentTestFailed())
            QVERIFY2(
                left <= 0, qPrintable(QStringLiteral("%1 bytes left in the microphone").arg(left)));
    }

    // One capture right after another, as two dictations in a row do: each starts, and none
    // leaves a thread behind.
    void oneCaptureAfterAnother()
    {
        const int before = soundThreads();
        for (int round = 0; round < 20; ++round) {
            auto capture = startedCapture();
            QVERIFY2(capture, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(m_error)));
            capture->stop();
        }
        // Each connection closes on the turn after its stop.
        QTRY_COMPARE(soundThreads(), before);
    }

    // A dictation and the diagnostics record the one microphone at once; each hears it all.
    void twoCapturesOfOneInputHearTheSameSpeech()
    {
        auto first = startedCapture();
        QVERIFY2(first, qPrintable(m_error));
        auto second = startedCapture();
        QVERIFY2(second, qPrintable(m_error));
        Gathered a, b;
        a.attach(*first);
        b.attach(*second);
        testmic::speakInto(m_spoken);
        QTRY_VERIFY_WITH_TIMEOUT(
            a.samples.size() >= almostAll() && b.samples.size() >= almostAll(), 15000);
        QTest::qWait(200);
        first->stop();
        second->stop();
        QCOMPARE(a.samples, m_spoken);
        QCOMPARE(b.samples, m_spoken);
    }

    // The server restarts while nothing records (an upgrade, a crash, a user's restart). A
    // start while it is gone says so at once; the first after it is back records.
    void aRestartedServerServesTheNextCapture()
    {
        auto before = startedCapture();
        QVERIFY2(before, qPrintable(m_error));
        before->stop();
        m_server.kill();

        QElapsedTimer clock;
        clock.start();
        platform::PulseAudioCapture down(QStringLiteral("mic"), kMicFormat);
        QCOMPARE(down.prepare(), platform::AudioCapture::PrepareResult::ok);
        const auto refused = QCoro::waitFor(down.start());
        QVERIFY(refused);
        QCOMPARE(down.failure(), Failure::serverUnreachable);
        QVERIFY2(clock.elapsed() < platform::PulseAudioCapture::kStartTimeout.count(),
            "a missing server waited like a stalled one");

        const QString why = m_server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(listsMic(), 10000);
        recordsSpeech();
    }

    // The server stops answering while a capture starts: the start ends with its own error
    // instead of waiting, and the first start once the server goes on records.
    void aStartTheServerNeverAnswersEnds()
    {
        m_server.pause();
        platform::PulseAudioCapture capture(QStringLiteral("mic"), kMicFormat);
        QCOMPARE(capture.prepare(), platform::AudioCapture::PrepareResult::ok);
        bool done = false;
        std::optional<QString> error;
        auto starting = capture.start().then([&](std::optional<QString> value) {
            error = value;
            done = true;
        });
        // Hang guard: the start's own limit is far shorter.
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(error, std::optional(QStringLiteral("The sound server did not answer")));
        QCOMPARE(capture.failure(), Failure::serverNotAnswering);
        QVERIFY(!capture.isRunning());

        m_server.resume();
        recordsSpeech();
    }

    // A server that hangs during a recording: the stop does not wait for it.
    void aStopDuringAStallReturns()
    {
        auto capture = startedCapture();
        QVERIFY2(capture, qPrintable(m_error));
        m_server.pause();
        QElapsedTimer clock;
        clock.start();
        capture->stop();
        capture.reset();
        QVERIFY2(clock.elapsed() < 5000, "the stop waited for the stalled server");
        m_server.resume();
        recordsSpeech();
    }

    // Quitting while a start waits for a stalled server ends the process normally.
    void quittingDuringAStalledStartExitsCleanly()
    {
        m_server.pause();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), { "--quit-during-start" });
        const bool finished = child.waitForFinished(30000);
        m_server.resume();
        QVERIFY2(finished, "the process did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // The server goes away during a recording: the capture ends by itself, once, with what
    // it heard before; the next capture after the server's return records.
    void aServerThatGoesAwayEndsTheRecording()
    {
        auto capture = startedCapture();
        QVERIFY2(capture, qPrintable(m_error));
        Gathered heard;
        heard.attach(*capture);
        testmic::speakInto(m_spoken);
        QTRY_VERIFY_WITH_TIMEOUT(heard.samples.size() >= almostAll(), 15000);
        QTest::qWait(200);
        m_server.kill();
        QTRY_COMPARE_WITH_TIMEOUT(heard.interruptions, 1, 5000);
        QCOMPARE(heard.cause, std::optional(Failure::serverGone));
        QVERIFY(!capture->isRunning());
        QCOMPARE(heard.samples, m_spoken);
        capture->stop();
        QCOMPARE(heard.interruptions, 1);

        QCOMPARE(m_server.start(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(listsMic(), 10000);
        recordsSpeech();
    }

    // A microphone unplugged during a recording ends it: nothing from another input joins.
    void anUnpluggedInputEndsTheRecording()
    {
        PlugInMicrophone plugged(m_server, m_dir.path());
        QVERIFY(plugged.loaded());
        // As on a desktop, the server would move a stream whose input goes away.
        const QString rescue = m_server.pactl({ "load-module", "module-rescue-streams" });
        platform::PulseAudioCapture capture(QStringLiteral("plugged"), kMicFormat);
        QCOMPARE(capture.prepare(), platform::AudioCapture::PrepareResult::ok);
        const auto error = QCoro::waitFor(capture.start());
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        Gathered heard;
        heard.attach(capture);
        plugged.speak(m_spoken);
        QTRY_VERIFY_WITH_TIMEOUT(heard.samples.size() >= almostAll(), 15000);
        QTest::qWait(200);

        plugged.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(heard.interruptions, 1, 5000);
        QCOMPARE(heard.cause, std::optional(Failure::sourceGone));
        // The test microphone, where the stream would have gone, hears a tone now.
        testmic::speakInto(QList<float>(16000, 0.9f));
        QTest::qWait(500);
        capture.stop();
        QCOMPARE(heard.samples, m_spoken);
        m_server.pactl({ "unload-module", rescue });
        QVERIFY2(testmic::takeUnheard(16000), "the tone did not reach the microphone");
    }

    // The main thread is busy (a page drawn, a long history) while the user speaks, and the
    // stop comes right after: the chunks queued for it meanwhile are the dictation's last
    // words, and the stop hands every one over.
    void aStopAfterABusyMainThreadKeepsEverySample()
    {
        auto capture = startedCapture();
        QVERIFY2(capture, qPrintable(m_error));
        Gathered heard;
        heard.attach(*capture);
        // Numbered: every spoken sample must come back once, in order, and nothing else.
        QList<float> spoken(32000);
        for (qsizetype i = 0; i < spoken.size(); ++i)
            spoken[i] = numbered(i);
        const auto written = testmic::speakInto(spoken);
        // Busy until the server has taken all of it from the microphone, and for ample time
        // after, in which it reaches the capture's own thread (a fragment's way, done in
        // milliseconds even on a busy machine): the capture has it all, queued here.
        QVERIFY2(busyUntil(
                     [&written] {
                         return written.wait_for(0s) == std::future_status::ready
                             && testmic::waitingBytes() == 0;
                     },
                     30s),
            "the server did not take the speech (a hang guard)");
        std::this_thread::sleep_for(2s);
        capture->stop();
        QVERIFY2(heard.samples == spoken, qPrintable(describe(heard.samples, spoken.size())));
        QCOMPARE(heard.interruptions, 0);
    }

    // The input goes away just as the stream comes up, before the start has taken the
    // server's answer: the start fails, and no recording runs on a dead stream.
    void anInputGoneAsTheStreamComesUpFailsTheStart()
    {
        PlugInMicrophone plugged(m_server, m_dir.path());
        QVERIFY(plugged.loaded());
        platform::PulseAudioCapture capture(QStringLiteral("plugged"), kMicFormat);
        QCOMPARE(capture.prepare(), platform::AudioCapture::PrepareResult::ok);
        Gathered heard;
        heard.attach(capture);
        std::optional<std::optional<QString>> outcome;
        auto starting
            = capture.start().then([&outcome](std::optional<QString> error) { outcome = error; });
        // This thread takes nothing from its queue meanwhile: the stream comes up, and its
        // input goes, before the start hears of either.
        QVERIFY(waitForStreamFrom(QStringLiteral("plugged")));
        plugged.unplug();
        std::this_thread::sleep_for(1s);
        QTRY_VERIFY_WITH_TIMEOUT(outcome, 10000);
        QCOMPARE(outcome->value_or(QStringLiteral("(started)")),
            QStringLiteral("The input went away as the recording started"));
        QCOMPARE(capture.failure(), Failure::sourceGone);
        QVERIFY(!capture.isRunning());
        QCOMPARE(heard.interruptions, 0);
    }

    // An input that is gone by the time the capture starts is a start failure of its own.
    void aMissingInputFailsTheStart()
    {
        platform::PulseAudioCapture capture(QStringLiteral("unplugged-long-ago"), kMicFormat);
        QCOMPARE(capture.prepare(), platform::AudioCapture::PrepareResult::ok);
        const auto error = QCoro::waitFor(capture.start());
        QVERIFY(error);
        QCOMPARE(capture.failure(), Failure::sourceGone);
    }

    // Through the recorder: a server that goes away mid-dictation ends it as a stop would,
    // with the speech before it; the next dictation after the server's return records.
    void theRecorderKeepsWhatWasSaidWhenTheServerGoes()
    {
        SystemRecorder rig(m_dir.path());
        AudioRecorder& recorder = rig.recorder;
        platform::AudioDeviceBackend& backend = rig.backend;
        std::optional<AudioRecorder::InputLoss> lost;
        recorder.onInputLost = [&lost](AudioRecorder::InputLoss loss, quint64) { lost = loss; };

        auto error = QCoro::waitFor(recorder.startRecording());
        QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
        testmic::speakInto(m_spoken);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingDuration() * 16000 >= almostAll(), 15000);
        QTest::qWait(200);
        m_server.kill();
        QTRY_VERIFY_WITH_TIMEOUT(lost, 5000);
        QCOMPARE(*lost, AudioRecorder::InputLoss::soundServer);
        const auto samples = recorder.stopRecording();
        QVERIFY(samples);
        QCOMPARE(*samples, m_spoken);

        // Gone: the start names the server, at once.
        error = QCoro::waitFor(recorder.startRecording());
        QVERIFY(error);
        QVERIFY2(error->errorDescription().contains(QStringLiteral("Sound Server Not Running")),
            qPrintable(error->errorDescription()));

        QCOMPARE(m_server.start(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected() && listsMic(), 10000);
        error = QCoro::waitFor(recorder.startRecording());
        QVERIFY2(!error, error ? qPrintable(error->errorDescription()) : "");
        testmic::speakInto(m_spoken);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingDuration() * 16000 >= almostAll(), 15000);
        QTest::qWait(200);
        QCOMPARE(recorder.stopRecording(), std::optional(m_spoken));
    }

    // Presses after the server went away and came back, from the moment it answers again:
    // while it is gone the start names the server, and once it is back every press records,
    // whether or not the device list has found it yet.
    void aPressAfterTheServerReturnsRecords()
    {
        SystemRecorder rig(m_dir.path());
        AudioRecorder& recorder = rig.recorder;
        platform::AudioDeviceBackend& backend = rig.backend;

        QStringList refused;
        int presses = 0;
        for (int restart = 0; restart < 6; ++restart) {
            // Ended as a crash ends it, then as `pulseaudio -k` does.
            if (restart % 2 == 0)
                m_server.kill();
            else
                m_server.exit();
            QTRY_VERIFY_WITH_TIMEOUT(!backend.isConnected(), 5000);
            auto error = QCoro::waitFor(recorder.startRecording());
            QVERIFY(error);
            QVERIFY2(error->errorDescription().contains(QStringLiteral("Sound Server Not Running")),
                qPrintable(error->errorDescription()));

            QCOMPARE(m_server.start(), QString());
            for (const int afterMs : { 0, 50, 300, 1000, 2500 }) {
                QTest::qWait(afterMs);
                ++presses;
                error = QCoro::waitFor(recorder.startRecording());
                if (error)
                    refused.append(QStringLiteral("%1 ms after restart %2: %3")
                                       .arg(afterMs)
                                       .arg(restart)
                                       .arg(error->errorDescription()));
                else
                    recorder.stopRecording();
            }
        }
        QVERIFY2(refused.isEmpty(),
            qPrintable(QStringLiteral("%1 of %2 refused:\n").arg(refused.size()).arg(presses)
                + refused.join(u'\n')));
    }

private:
    qsizetype almostAll() const { return m_spoken.size() - platform::AudioCapture::kBufferFrames; }

    static bool listsMic()
    {
        const auto sources = platform::AudioDeviceBackend::system().sources();
        return std::any_of(sources.cbegin(), sources.cend(),
            [](const auto& source) { return source.name == QStringLiteral("mic"); });
    }

    // A running capture of the test microphone, or none with the reason in m_error.
    std::unique_ptr<platform::AudioCapture> startedCapture()
    {
        auto capture = platform::AudioCaptureFactory::system().create(QStringLiteral("mic"));
        if (!capture || capture->prepare() != platform::AudioCapture::PrepareResult::ok) {
            m_error = QStringLiteral("not prepared");
            return {};
        }
        const auto error = QCoro::waitFor(capture->start());
        m_error = error.value_or(QString());
        return error ? nullptr : std::move(capture);
    }

    // The next capture hears the speech, sample for sample.
    void recordsSpeech()
    {
        auto capture = startedCapture();
        QVERIFY2(capture, qPrintable(m_error));
        Gathered heard;
        heard.attach(*capture);
        testmic::speakInto(m_spoken);
        QTRY_VERIFY_WITH_TIMEOUT(heard.samples.size() >= almostAll(), 15000);
        QTest::qWait(200);
        capture->stop();
        QCOMPARE(heard.samples, m_spoken);
    }

    // Blocks this thread until the server records from `source` (a hang guard of 10 s).
    bool waitForStreamFrom(const QString& source) const
    {
        QString index;
        for (const QString& line : m_server.pactl({ "list", "short", "sources" }).split('\n'))
            if (line.section('\t', 1, 1) == source) index = line.section('\t', 0, 0);
        if (index.isEmpty()) return false;
        for (int tries = 0; tries < 500; ++tries) {
            for (const QString& line :
                m_server.pactl({ "list", "short", "source-outputs" }).split('\n'))
                if (line.section('\t', 1, 1) == index) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    QList<float> m_spoken;
    QString m_error;
};

// The child of quittingDuringAStalledStartExitsCleanly: starts a capture on the stalled
// server it inherits, and quits while the start waits.
static int quitDuringStart(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::PulseAudioCapture capture(QStringLiteral("mic"), kMicFormat);
    if (capture.prepare() != platform::AudioCapture::PrepareResult::ok) return 3;
    auto starting = capture.start();
    QTimer::singleShot(500, &app, &QCoreApplication::quit);
    return app.exec();
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--quit-during-start") == 0)
        return quitDuringStart(argc, argv);
    QCoreApplication app(argc, argv);
    TestCaptureStartPulse test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capturestart_pulse.moc"
