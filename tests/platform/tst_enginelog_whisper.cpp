#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "TestModelWriter.h"
#include "platform/CancelToken.h"
#include "platform/Log.h"
#include "platform/WhisperRecognizer.h"
#include "support/LogCapture.h"

using platform::LogLevel;

namespace {

// The engine's progress line once its weights' buffer is set up and before a tensor is read:
// what a test does there lands in the middle of the load every time, not by timing.
bool weightsAllocated(const QString& line)
{
    return line.startsWith("[whisper.cpp]") && line.contains("total size");
}

// The lines of the engine's own wording a user would read as a broken model.
const QStringList kEngineFailures { "not all tensors loaded", "failed to load model",
    "failed to encode" };

int countContaining(const QStringList& lines, const QString& text)
{
    int count = 0;
    for (const QString& line : lines)
        if (line.contains(text)) ++count;
    return count;
}

// All a terminal shows of the process meanwhile: standard output and standard error.
QStringList terminalLines(const LogCapture& log)
{
    return (log.text() + log.errorText()).split(u'\n', Qt::SkipEmptyParts);
}

// Neither the engine's lines nor a line the system log keeps above the debug level.
QString engineNoise(const LogCapture& log)
{
    QStringList noise;
    static const QRegularExpression raw("^(whisper|ggml)_");
    for (const QString& line : terminalLines(log))
        if (line.contains("[whisper.cpp]") || raw.match(line).hasMatch()
            || std::any_of(kEngineFailures.cbegin(), kEngineFailures.cend(),
                [&](const QString& text) { return line.contains(text); }))
            noise << "terminal: " + line;
    for (const QString& line :
        log.systemLines(LogLevel::error) + log.systemLines(LogLevel::warning))
        noise << "system log: " + line;
    return noise.join('\n');
}

} // namespace

// whisper.cpp's log goes through the app's: a load or an inference that a cancel or the quit
// stops says so in one line of the app's own, the engine's lines on its way out stay at the
// debug level, and a real failure still shows the engine's reason as an error.
class TestEngineLogWhisper : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_model;

    QString copyOfModel(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        return QFile::copy(m_model, path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        m_model = m_dir.filePath("mini.bin");
        const std::string written = testmodel::write(testmodel::mini(), m_model.toStdString());
        QVERIFY2(written.empty(), written.c_str());
    }

    // The quit cuts the read short: the engine then refuses an incomplete model in its own
    // words. A cancel lets the read end and drops the model. Either way the terminal reads one
    // line of the app's, and the journal keeps the engine's lines at the debug level.
    void aStoppedLoadSaysSoInOneLine_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::addColumn<QString>("said");
        QTest::newRow("the quit") << true
                                  << "stopped at (\\d+)% of the file: Quillmar is quitting$";
        QTest::newRow("a cancel") << false << "stopped: cancelled$";
    }
    void aStoppedLoadSaysSoInOneLine()
    {
        QFETCH(bool, quit);
        QFETCH(QString, said);
        const QString path = copyOfModel("stopped.bin");
        auto stop = std::make_shared<platform::CancelToken>();
        platform::CancelToken token;
        platform::WhisperRecognizer::LoadOptions options;
        options.threads = 1;
        options.stop = stop;
        QString error;
        std::shared_ptr<platform::WhisperRecognizer> recognizer;
        LogCapture log(LogCapture::Streams::outAndErrors);
        log.onSystemLine([&](const QString& line, LogLevel) {
            if (!weightsAllocated(line)) return;
            if (quit)
                stop->cancel();
            else
                token.cancel();
        });
        recognizer = platform::WhisperRecognizer::load(path, options, &error, &token);
        log.onSystemLine({});

        QVERIFY(!recognizer);
        QCOMPARE(error, QString("cancelled"));
        const QStringList terminal = terminalLines(log);
        const QString terminalText = terminal.join('\n');
        const QRegularExpression line(
            "^\\[WhisperRecognizer\\] Loading " + QRegularExpression::escape(path) + ' ' + said);
        QCOMPARE(terminal.filter(line).size(), 1);
        QCOMPARE(countContaining(terminal, "stopped"), 1);
        if (quit) {
            // Cut after its first tensor.
            const int percent = line.match(terminal.filter(line).first()).captured(1).toInt();
            QVERIFY2(percent < 100, qPrintable(terminalText));
            QCOMPARE(
                countContaining(log.systemLines(LogLevel::debug), "not all tensors loaded"), 1);
        }
        const QString noise = engineNoise(log);
        QVERIFY2(noise.isEmpty(), qPrintable(noise));
        // The engine's progress is still kept, at the debug level.
        QVERIFY(log.systemLines(LogLevel::debug).filter("[whisper.cpp]").size() > 5);
    }

    // An inference the quit or a cancel stops ends at the engine's next step; its encoder's
    // failure is the stop's echo. Stopped inside the call, after its own first look at the
    // cancel: as the machine's other work is read for it.
    void aStoppedInferenceSaysSoInOneLine_data()
    {
        QTest::addColumn<bool>("warmUp");
        QTest::addColumn<bool>("quit");
        QTest::addColumn<QString>("said");
        QTest::newRow("warm-up, the quit")
            << true << true << "[WhisperRecognizer] Warm-up stopped: Quillmar is quitting";
        QTest::newRow("warm-up, a cancel")
            << true << false << "[WhisperRecognizer] Warm-up stopped: cancelled";
        QTest::newRow("transcription, the quit")
            << false << true << "[WhisperRecognizer] Transcription stopped: Quillmar is quitting";
        QTest::newRow("transcription, a cancel")
            << false << false << "[WhisperRecognizer] Transcription stopped: cancelled";
    }
    void aStoppedInferenceSaysSoInOneLine()
    {
        QFETCH(bool, warmUp);
        QFETCH(bool, quit);
        QFETCH(QString, said);
        auto stop = std::make_shared<platform::CancelToken>();
        platform::CancelToken token;
        platform::WhisperRecognizer::LoadOptions options;
        options.stop = stop;
        options.readCompetition = [&] {
            if (quit)
                stop->cancel();
            else
                token.cancel();
            return platform::CpuCompetition {};
        };
        QString error;
        const auto recognizer = platform::WhisperRecognizer::load(m_model, options, &error);
        QVERIFY2(recognizer, qPrintable(error));

        LogCapture log(LogCapture::Streams::outAndErrors);
        if (warmUp) {
            QVERIFY(!recognizer->warmUp(&token, &error));
        } else {
            const QList<float> speech(16000, 0.0f);
            error = recognizer->transcribeNow(speech, {}, &token).error.value_or(QString());
        }
        QCOMPARE(error, QString("cancelled"));
        const QString noise = engineNoise(log);
        QVERIFY2(noise.isEmpty(), qPrintable(noise));
        const QStringList terminal = terminalLines(log);
        QCOMPARE(terminal.count(said), 1);
        QCOMPARE(countContaining(terminal, "stopped"), 1);
        // The engine did start: its encoder's failure is there, as the stop's echo.
        QCOMPARE(countContaining(log.systemLines(LogLevel::debug), "failed to encode"), 1);
    }

    // A file that is cut while the engine reads it (a disk that fails, a copy replaced) is a
    // real failure: the engine's reason stays an error, in the terminal and the system log,
    // and names the cause rather than its consequence. At once, on another thread, a load the
    // quit stops: the engine's same words there stay its echo.
    void aRealFailureStillShowsTheEnginesError()
    {
        const QString broken = copyOfModel("broken.bin");
        const QString stopped = copyOfModel("quit.bin");
        const qint64 size = QFile(broken).size();
        auto stop = std::make_shared<platform::CancelToken>();
        LogCapture log(LogCapture::Streams::outAndErrors);
        // The two loaders, told apart on the engine's thread.
        static thread_local int role = 0;
        std::atomic<bool> cut = false;
        log.onSystemLine([&](const QString& line, LogLevel) {
            if (!weightsAllocated(line)) return;
            if (role == 1) cut = ::truncate(QFile::encodeName(broken).constData(), size / 2) == 0;
            if (role == 2) stop->cancel();
        });
        QString brokenError, stoppedError;
        bool brokenLoaded = true, stoppedLoaded = true;
        std::thread first([&] {
            role = 1;
            platform::WhisperRecognizer::LoadOptions options;
            options.threads = 1;
            brokenLoaded = bool(platform::WhisperRecognizer::load(broken, options, &brokenError));
        });
        std::thread second([&] {
            role = 2;
            platform::WhisperRecognizer::LoadOptions options;
            options.threads = 1;
            options.stop = stop;
            stoppedLoaded
                = bool(platform::WhisperRecognizer::load(stopped, options, &stoppedError));
        });
        first.join();
        second.join();
        log.onSystemLine({});

        QVERIFY(cut);
        QVERIFY(!brokenLoaded);
        QVERIFY(!stoppedLoaded);
        QCOMPARE(stoppedError, QString("cancelled"));
        // The cause, not the engine's closing "failed to load model".
        QVERIFY2(brokenError.contains("not all tensors loaded from model file"),
            qPrintable(brokenError));
        const QStringList terminal = terminalLines(log);
        const QString terminalText = terminal.join('\n');
        const QStringList errors = log.systemLines(LogLevel::error);
        for (const char* failure : { "not all tensors loaded", "failed to load model" }) {
            QVERIFY2(countContaining(
                         terminal.filter(QRegularExpression("^\\[whisper\\.cpp\\] ")), failure)
                    == 1,
                qPrintable(terminalText));
            QVERIFY2(countContaining(errors, failure) == 1, qPrintable(errors.join('\n')));
            QVERIFY2(countContaining(log.systemLines(LogLevel::debug), failure) == 1,
                qPrintable(log.systemLines(LogLevel::debug).join('\n')));
        }
        QCOMPARE(countContaining(terminal, "Loading " + stopped + " stopped at"), 1);
        QCOMPARE(countContaining(terminal, "stopped"), 1);
        // Nothing else of the engine's reached the terminal.
        QCOMPARE(terminal.filter("[whisper.cpp]").size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestEngineLogWhisper)
#include "tst_enginelog_whisper.moc"
