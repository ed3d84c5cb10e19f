#include <csignal>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <QCoroTask>

#include "platform/AudioCapture.h"
#include "support/TestEnvironment.h"
#include "support/ThisProcess.h"

namespace {

// The capture's audio threads still running in this process.
int captureThreads()
{
    return thisprocess::threadsNamed("QuillmarCapture");
}

pid_t soundServer()
{
    QFile file(qEnvironmentVariable("PULSE_RUNTIME_PATH") + QStringLiteral("/pid"));
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

} // namespace

// The system capture against the test environment's real sound server, alone in its process:
// a server that stops answering leaves the sound library's shared connection in a state the
// other tests should not inherit.
class TestCaptureStartPulse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("pulse"); }

    // One capture right after another, as the diagnostics' engine and capture tests and two
    // dictations in a row do: each starts, however soon after the last one's stop.
    void oneCaptureAfterAnother()
    {
        for (int round = 0; round < 20; ++round) {
            auto capture = startedCapture();
            QVERIFY2(capture, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(m_error)));
            capture->stop();
        }
        QTRY_COMPARE_WITH_TIMEOUT(captureThreads(), 0, 5000);
    }

    // A second capture while one runs is refused at once; it would otherwise wait for good and
    // take every later start with it. Once the first stops, the next one runs.
    void aSecondCaptureWhileOneRunsIsRefused()
    {
        auto first = startedCapture();
        QVERIFY2(first, qPrintable(m_error));
        QVERIFY(!startedCapture());
        QCOMPARE(m_error, QStringLiteral("Another recording in Quillmar is using the sound input"));
        first->stop();
        auto next = startedCapture();
        QVERIFY2(next, qPrintable(m_error));
        next->stop();
    }

    // The server stops answering (stopped, as a hung one is) while a capture starts: the start
    // ends with an error at its time limit instead of waiting for good. The server is back
    // well before the client library's own 30 s limits, so the connection survives: the
    // start given up on returns, its thread ends, and the next capture runs.
    void aStartTheServerNeverAnswersEnds()
    {
        const pid_t server = soundServer();
        QVERIFY2(server > 0, "the test environment's sound server has no pid file");
        auto capture = platform::AudioCaptureFactory::system().create(QStringLiteral("mic"));
        QVERIFY(capture);
        QCOMPARE(capture->prepare(), platform::AudioCapture::PrepareResult::ok);

        // Continued on every way out: the server is shared with the other tests.
        struct Resume
        {
            pid_t pid;
            ~Resume() { ::kill(pid, SIGCONT); }
        } resume { server };
        QCOMPARE(::kill(server, SIGSTOP), 0);
        bool done = false;
        std::optional<QString> error;
        QElapsedTimer clock;
        clock.start();
        auto starting = capture->start().then([&](std::optional<QString> value) {
            error = value;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        ::kill(server, SIGCONT);
        QCOMPARE(error, std::optional(QStringLiteral("The sound server did not answer")));
        QVERIFY(!capture->isRunning());
        QVERIFY(clock.elapsed() >= 9000);

        capture.reset();
        QTRY_COMPARE_WITH_TIMEOUT(captureThreads(), 0, 15000);
        auto next = platform::AudioCaptureFactory::system().create(QStringLiteral("mic"));
        QCOMPARE(next->prepare(), platform::AudioCapture::PrepareResult::ok);
        const auto again = QCoro::waitFor(next->start());
        QVERIFY2(!again, qPrintable(again.value_or(QString())));
        QVERIFY(next->isRunning());
        next->stop();
        next.reset();
        QTRY_COMPARE_WITH_TIMEOUT(captureThreads(), 0, 5000);
    }

private:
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

    QString m_error;
};

QTEST_GUILESS_MAIN(TestCaptureStartPulse)
#include "tst_capturestart_pulse.moc"
