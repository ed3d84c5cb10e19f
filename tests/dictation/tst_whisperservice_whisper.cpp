/*
 * Runs the real Whisper recognition stack end to end against a generated test model and a recorded
 * speech clip. initTestCase writes the small model once and keeps its bytes and the clip's
 * samples. Most tests then build a Fixture, save those bytes, intact or damaged, where the factory
 * looks for a model, and drive WhisperService through QCoro::waitFor. Other tests call
 * platform::WhisperRecognizer directly to check cancellation inside warm-up, transcription and
 * loading. Downloads go to a loopback LocalHttpServer, whose routes decide what each model file
 * name serves.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include "TestModelWriter.h"
#include "settings/UserSettings.h"
#include "dictation/WhisperService.h"
#include "platform/Clock.h"
#include "platform/ModelDownloader.h"
#include "platform/UserDefaults.h"
#include "platform/WhisperRecognizer.h"
#include "platform/WhisperRecognizerFactory.h"
#include "support/LogCapture.h"
#include "support/LocalHttpServer.h"
#include "support/MemorySecretStore.h"
#include "support/SpeechClip.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, and succeeds only if the whole array was written.
bool save(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives the error's user-facing description, or an empty string when the outcome holds a result,
// for use in failure messages.
QString describe(const TranscriptionOutcome& outcome)
{
    const auto* error = std::get_if<TranscriptionError>(&outcome);
    return error ? error->errorDescription() : QString();
}

// Where the vocabulary of a generated model ends and its tensors begin.
qint64 endOfVocabulary(const QByteArray& model)
{
    // Reads a native-endian 32-bit value at a byte offset, with no bounds check, so the model must
    // be whole.
    auto i32 = [&](qint64 at) {
        qint32 value;
        std::memcpy(&value, model.constData() + at, sizeof value);
        return value;
    };
    // Skips a leading 4-byte field and eleven 4-byte header values.
    qint64 at = 4 + 11 * 4;
    // The next two values size a block of 4-byte entries: with 2 and 3 it skips the 8 bytes of the
    // two values plus 2 * 3 * 4 = 24, so 32 in all.
    at += 8 + qint64(i32(at)) * i32(at + 4) * 4;
    // Then comes a token count, and each token is a 4-byte length followed by that many bytes.
    const qint32 tokens = i32(at);
    at += 4;
    for (qint32 t = 0; t < tokens; ++t)
        at += 4 + i32(at);
    return at;
}

// The model with another weight type in its header.
QByteArray withWeightType(QByteArray model, qint32 ftype)
{
    // Overwrites the last of the eleven header values that endOfVocabulary skips, at byte 4 + 40 =
    // 44; the model is taken by value, so the caller's copy stays intact.
    std::memcpy(model.data() + 4 + 10 * 4, &ftype, sizeof ftype);
    return model;
}

// The real recogniser stack on a temporary models folder, with a loopback model host.
struct Fixture
{
    // Everything the fixture writes lives here, and it is declared first so it is destroyed last.
    QTemporaryDir dir;
    // Settings persist inside the temporary folder, so tests never touch real defaults.
    platform::UserDefaults store { dir.path() + "/defaults" };
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
    LocalHttpServer server;
    QString models = dir.path() + "/Models";
    // Each pointer is built from references to members declared before it; members are destroyed
    // in reverse order, so the service goes before the factory and the factory before the
    // downloader.
    std::unique_ptr<platform::ModelDownloader> downloader;
    std::unique_ptr<platform::WhisperRecognizerFactory> recognizers;
    std::unique_ptr<WhisperService> service;

    Fixture()
    {
        // Listens before the downloader is given its URL, so server.url names the bound address.
        server.listen();
        // Every model download resolves against the loopback server's routes.
        downloader = std::make_unique<platform::ModelDownloader>(server.url("/"));
        recognizers = std::make_unique<platform::WhisperRecognizerFactory>(*downloader, models);
        service = std::make_unique<WhisperService>(
            *recognizers, settings, platform::Clock::system(), models);
    }
    // Gives the path the factory resolves for a model name, so a file saved there is the one the
    // service loads.
    QString path(const QString& name) const { return recognizers->modelPath(name); }
};

} // namespace

class TestWhisperServiceWhisper : public QObject
{
    Q_OBJECT
private:
    // Holds the generated mini model, which the direct recogniser tests load by path.
    QTemporaryDir m_dir;
    // The generated model's bytes, which each test copies or damages.
    QByteArray m_model;
    // The speech clip's samples, read once for all tests.
    QList<float> m_speech;

private slots:
    void initTestCase()
    {
        const QString path = m_dir.path() + "/mini.bin";
        // An empty string from the writer means success; otherwise it is the reason shown on
        // failure.
        const std::string error = testmodel::write(testmodel::mini(), path.toStdString());
        QVERIFY2(error.empty(), error.c_str());
        m_model = contents(path);
        // Guards the fixed offsets used by endOfVocabulary and withWeightType against a stub file.
        QVERIFY(m_model.size() > 1000000);
        m_speech = speechclip::readWav(QStringLiteral(QUILLMAR_TEST_DATA_DIR "/speech-hello.wav"));
        // The duration checked later follows from this count: 40314 / 16000 ≈ 2.52 s.
        QCOMPARE(m_speech.size(), 40314);
    }

    void loadsAndTranscribes()
    {
        Fixture f;
        QVERIFY(save(f.path("tiny"), m_model));
        QVERIFY(f.service->isModelDownloaded(WhisperModelVariant::tiny));
        // An empty result means the model loaded, using the file saved above without a download.
        const auto loadError = QCoro::waitFor(f.service->loadModel(WhisperModelVariant::tiny));
        QVERIFY2(!loadError, qPrintable(loadError ? loadError->errorDescription() : QString()));
        QCOMPARE(f.service->loadedModel(), WhisperModelVariant::tiny);
        QCOMPARE(f.service->loadingStatusMessage(), QString("Model loaded successfully!"));
        // The model was already on disk, so the loopback host must have received no request.
        QVERIFY(f.server.requests.isEmpty());

        const auto outcome = QCoro::waitFor(f.service->transcribe(m_speech));
        QVERIFY2(
            std::holds_alternative<TranscriptionResult>(outcome), qPrintable(describe(outcome)));
        const auto& result = std::get<TranscriptionResult>(outcome);
        QCOMPARE(result.text, speechclip::kMiniModelText);
        QCOMPARE(result.language, QString("en"));
        QCOMPARE(result.modelUsed, WhisperModelVariant::tiny);
        QCOMPARE(result.duration, 40314 / 16000.0);
        QVERIFY(result.processingTime > 0);
        QVERIFY(result.wordTimestamps);
        QStringList words;
        double previousStart = 0;
        // Words must arrive in order: each start at or after the previous one, each end at or
        // after its start, all within 30 s, with a probability in (0, 1].
        for (const auto& word : *result.wordTimestamps) {
            words.append(word.word);
            QVERIFY(std::isfinite(word.start) && std::isfinite(word.end));
            QVERIFY(word.start >= previousStart && word.end >= word.start);
            QVERIFY(word.end <= 30.0);
            QVERIFY(word.probability && *word.probability > 0 && *word.probability <= 1);
            previousStart = word.start;
        }
        // Joined with spaces, the words must give back the whole text, so no word is lost or
        // split.
        QCOMPARE(words.join(' '), speechclip::kMiniModelText);
    }

    void detectsTheLanguage()
    {
        Fixture f;
        // With auto-detection the language must come from the clip, not from the settings.
        f.settings.setTranscriptionLanguage(TranscriptionLanguage::autoDetect);
        QVERIFY(save(f.path("tiny"), m_model));
        QVERIFY(!QCoro::waitFor(f.service->loadModel(WhisperModelVariant::tiny)));
        const auto outcome = QCoro::waitFor(f.service->transcribe(m_speech));
        QCOMPARE(std::get<TranscriptionResult>(outcome).language, QString("en"));
    }

    // Cut or foreign files fail cleanly, and stay where they are: they are the user's files.
    void damagedFilesFailToLoad_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("garbage") << "garbage"
                                 << "not a Whisper model file (bad magic)";
        QTest::newRow("cut in the header") << "header"
                                           << "the model file is truncated";
        QTest::newRow("cut in the vocabulary") << "vocabulary"
                                               << "the model file is truncated";
        // whisper.cpp itself would load this as an "empty model for testing".
        QTest::newRow("cut after the vocabulary") << "tensors"
                                                  << "has 0 of its";
        // whisper.cpp itself would load this with the last tensor half read.
        QTest::newRow("cut in the last tensor") << "last"
                                                << "the model file is truncated";
        QTest::newRow("extra bytes") << "extra"
                                     << "the model file is truncated";
        QTest::newRow("empty") << "empty"
                               << "bad magic";
        // ggml asserts on this weight type instead of refusing it: the app could not start.
        QTest::newRow("weight type ggml does not know") << "ftype"
                                                        << "unknown weight type";
    }
    void damagedFilesFailToLoad()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        // Each row starts from a fresh copy of the intact model: "vocabulary" cuts 100 bytes
        // before the tensors begin, "tensors" cuts exactly where they begin, and "last" drops the
        // final 100 bytes.
        QByteArray bytes = m_model;
        if (damage == "garbage")
            bytes = QByteArray(100000, 'x');
        else if (damage == "header")
            bytes.truncate(20);
        else if (damage == "vocabulary")
            bytes.truncate(endOfVocabulary(m_model) - 100);
        else if (damage == "tensors")
            bytes.truncate(endOfVocabulary(m_model));
        else if (damage == "last")
            bytes.chop(100);
        else if (damage == "extra")
            bytes.append("1234567");
        else if (damage == "empty")
            bytes.clear();
        else if (damage == "ftype")
            bytes = withWeightType(m_model, 4);

        // Built after the bytes are prepared, so each row gets its own empty models folder.
        Fixture f;
        QVERIFY(save(f.path("tiny"), bytes));
        // Started before the load so the load's log lines are captured.
        LogCapture log;
        const auto error = QCoro::waitFor(f.service->loadModel(WhisperModelVariant::tiny));
        QVERIFY(error);
        QCOMPARE(error->kind(), TranscriptionError::Kind::modelLoadFailed);
        // The user reads which model's file it is and what to do; the file and the engine's
        // reason go to the log alone.
        QCOMPARE(error->errorDescription(),
            QStringLiteral("Failed to load model: The model file of Tiny (Multilingual) cannot "
                           "be used. Choose or download another model on the Models page."));
        const QString logged
            = "[WhisperRecognizer] The model file " + f.path("tiny") + " cannot be used: ";
        // The prefix must reach both the captured text and the system log.
        QVERIFY2(log.text().contains(logged) && log.systemLines().join('\n').contains(logged),
            qPrintable(log.text()));
        QVERIFY2(log.text().contains(reason), qPrintable(log.text()));
        // The status line carries the detail, unlike the description the user reads.
        QCOMPARE(f.service->loadingStatusMessage(), "Failed: " + error->detail());
        QVERIFY(!f.service->speechPipeline());
        // The damaged file must be left byte for byte as it was saved.
        QCOMPARE(contents(f.path("tiny")), bytes);
    }

    // A cancel while whisper.cpp loads and warms up never leaves that model loaded; neither
    // does a load replaced by another.
    void cancelledLoadNeverLoads()
    {
        Fixture f;
        QVERIFY(save(f.path("tiny"), m_model));
        QVERIFY(save(f.path("base"), m_model));
        // Cancelled right after it starts, before the load can finish.
        auto cancelled = f.service->loadModel(WhisperModelVariant::tiny);
        f.service->cancelModelLoad();
        QCOMPARE(QCoro::waitFor(cancelled),
            TranscriptionError::modelLoadFailed("Transcription cancelled"));
        QVERIFY(!f.service->speechPipeline());
        QCOMPARE(f.service->loadedModel(), std::nullopt);

        // Starting a second load while one runs ends the first as cancelled, and only the second
        // becomes the loaded model.
        auto replaced = f.service->loadModel(WhisperModelVariant::tiny);
        auto replacing = f.service->loadModel(WhisperModelVariant::base);
        QCOMPARE(QCoro::waitFor(replaced),
            TranscriptionError::modelLoadFailed("Transcription cancelled"));
        QCOMPARE(QCoro::waitFor(replacing), std::nullopt);
        QCOMPARE(f.service->loadedModel(), WhisperModelVariant::base);
        QVERIFY(f.service->speechPipeline());
    }

    // Quitting does not wait for a load that runs: it is cancelled, and never becomes the
    // loaded model.
    void quittingCancelsTheLoad()
    {
        Fixture f;
        QVERIFY(save(f.path("tiny"), m_model));
        // The load starts before the event loop runs.
        auto loading = f.service->loadModel(WhisperModelVariant::tiny);
        // Not qApp: with the widgets linked it names a QApplication, and this one is not.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        // Returns once the zero-delay timer has called quit, while the load is still running.
        QCoreApplication::exec();
        QCOMPARE(QCoro::waitFor(loading),
            TranscriptionError::modelLoadFailed("Transcription cancelled"));
        QVERIFY(!f.service->speechPipeline());
    }

    // A cancelled token ends whisper_full through its abort callback; the model stays usable.
    void cancelAbortsWhisperFull()
    {
        // Uses the file written by initTestCase, loaded without the service.
        const QString path = m_dir.path() + "/mini.bin";
        QString error;
        const auto recognizer = platform::WhisperRecognizer::load(path, {}, &error);
        QVERIFY2(recognizer, qPrintable(error));
        platform::CancelToken token;
        // Cancelled before any work, so both calls below must stop at once.
        token.cancel();
        QVERIFY(!recognizer->warmUp(&token, &error));
        QCOMPARE(error, QString("cancelled"));
        // An aborted transcription reports "cancelled" and yields no segments.
        const auto aborted = recognizer->transcribeNow(m_speech, {}, &token);
        QCOMPARE(aborted.error, QString("cancelled"));
        QVERIFY(aborted.results.isEmpty());
        // Without a token, the same recogniser transcribes normally, so the abort left it usable.
        const auto outcome = recognizer->transcribeNow(m_speech, {});
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.results.value(0).text.trimmed(), speechclip::kMiniModelText);
    }

    // A cancel reaches the engine inside its graphs, not only between them: a warm-up or a
    // transcription cancelled while the encoder runs ends long before the encoder would, and
    // the model works as before afterwards. A model of the real base size on one thread, so
    // that one encoder pass takes seconds; the times are compared with an uncancelled pass on
    // the same machine at the same moment, never with a fixed figure.
    void aCancelEndsTheComputationInsideTheEncoder()
    {
        const QString path = m_dir.path() + "/base.bin";
        const std::string written = testmodel::write(testmodel::base(), path.toStdString());
        QVERIFY2(written.empty(), written.c_str());
        QString error;
        platform::WhisperRecognizer::LoadOptions options;
        // With one thread, each encoder pass is slow enough that a cancel after 150 ms lands
        // inside it.
        options.threads = 1;
        const auto recognizer = platform::WhisperRecognizer::load(path, options, &error);
        QVERIFY2(recognizer, qPrintable(error));

        // Cancelled while the work runs on a thread of its own, as the app's workers do.
        const auto cancelledAfter = [](std::function<bool(const platform::CancelToken&)> work) {
            platform::CancelToken token;
            QElapsedTimer clock;
            clock.start();
            bool ended = false;
            // The worker starts with an uncancelled token; the main thread cancels it 150 ms later
            // and joins, so the elapsed time includes that wait.
            std::thread worker([&] { ended = work(token); });
            QThread::msleep(150);
            token.cancel();
            worker.join();
            return std::make_pair(ended, clock.elapsed());
        };
        const auto [warmedUp, warmUpMs] = cancelledAfter([&](const platform::CancelToken& token) {
            QString why;
            // Returns true unless the warm-up failed because it was cancelled, so any other error
            // also fails the check below.
            return recognizer->warmUp(&token, &why) || why != "cancelled";
        });
        QVERIFY(!warmedUp);
        const auto [transcribed, transcriptionMs]
            = cancelledAfter([&](const platform::CancelToken& token) {
                  // Likewise, only a "cancelled" error counts as a stop.
                  return recognizer->transcribeNow(m_speech, {}, &token).error
                      != QString("cancelled");
              });
        QVERIFY(!transcribed);

        QElapsedTimer clock;
        clock.start();
        // The uncancelled baseline, measured on the same recogniser after the cancelled runs.
        QVERIFY2(recognizer->warmUp(nullptr, &error), qPrintable(error));
        const qint64 wholeMs = clock.elapsed();
        const QString times = QStringLiteral("cancelled warm-up %1 ms, cancelled transcription "
                                             "%2 ms, whole warm-up %3 ms")
                                  .arg(warmUpMs)
                                  .arg(transcriptionMs)
                                  .arg(wholeMs);
        qInfo().noquote() << times;
        // With a whole warm-up of 4000 ms, each cancelled run, its 150 ms wait included, must end
        // before 2000 ms.
        QVERIFY2(warmUpMs < wholeMs / 2, qPrintable(times));
        QVERIFY2(transcriptionMs < wholeMs / 2, qPrintable(times));
    }

    // A load whose recogniser factory is already stopped (the quit began while it waited in
    // the workers' queue) reads nothing and ends as cancelled; the same with the load's own
    // token.
    void aStoppedLoadNeverStarts()
    {
        const QString path = m_dir.path() + "/mini.bin";
        // Runs once with the shared stop token cancelled and once with the load's own token
        // cancelled; either one alone must stop the load.
        for (const bool byStop : { true, false }) {
            auto stop = std::make_shared<platform::CancelToken>();
            platform::CancelToken token;
            (byStop ? *stop : token).cancel();
            platform::WhisperRecognizer::LoadOptions options;
            // The stop token goes in the options as a shared pointer, apart from the per-load
            // token argument.
            options.stop = stop;
            QString error;
            QVERIFY(!platform::WhisperRecognizer::load(path, options, &error, &token));
            QCOMPARE(error, QString("cancelled"));
        }
        Fixture f;
        QVERIFY(save(f.path("tiny"), m_model));
        // The factory is stopped before create, so the saved model must not be read.
        f.recognizers->stopAll();
        platform::RecognizerOptions options;
        options.modelName = "tiny";
        const auto creation = QCoro::waitFor(
            f.recognizers->create(options, std::make_shared<platform::CancelToken>()));
        QVERIFY(!creation.recognizer);
        QCOMPARE(creation.error, QString("cancelled"));
    }

    void downloadsAnAbsentModel()
    {
        Fixture f;
        const QByteArray model = m_model;
        // This is the file name requested for the tiny variant, and the route serves the intact
        // model bytes.
        f.server.route("GET", "/ggml-tiny-q8_0.bin", [model](const auto&) {
            return LocalHttpServer::Response { 200, model };
        });
        QVERIFY(!f.service->isModelDownloaded(WhisperModelVariant::tiny));
        const auto error = QCoro::waitFor(f.service->loadModel(WhisperModelVariant::tiny));
        QVERIFY2(!error, qPrintable(error ? error->detail() : QString()));
        QVERIFY(f.service->isModelDownloaded(WhisperModelVariant::tiny));
        QCOMPARE(contents(f.path("tiny")), m_model);
        // After a completed download, no partial file may remain beside the model.
        QVERIFY(!QFileInfo::exists(platform::ModelDownloader::partPathFor(f.path("tiny"))));
        const auto outcome = QCoro::waitFor(f.service->transcribe(m_speech));
        QCOMPARE(std::get<TranscriptionResult>(outcome).text, speechclip::kMiniModelText);
    }

    void downloadedFileThatCannotLoadIsDeleted_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("cut after the vocabulary") << m_model.left(endOfVocabulary(m_model));
        // This one aborted the app while it verified the download.
        QTest::newRow("weight type ggml does not know") << withWeightType(m_model, 23);
    }
    // Each row's bytes are served as the base.en download; the load must fail and leave neither
    // the model file nor its partial file.
    void downloadedFileThatCannotLoadIsDeleted()
    {
        QFETCH(QByteArray, file);
        Fixture f;
        f.server.route("GET", "/ggml-base.en-q8_0.bin", [file](const auto&) {
            return LocalHttpServer::Response { 200, file };
        });
        const auto error = QCoro::waitFor(f.service->loadModel(WhisperModelVariant::baseEn));
        QVERIFY(error);
        // The detail must name the downloaded file and say it is not usable.
        QVERIFY2(error->detail().startsWith(
                     "The downloaded file ggml-base.en-q8_0.bin is not a usable Whisper model"),
            qPrintable(error->detail()));
        QVERIFY(!f.service->isModelDownloaded(WhisperModelVariant::baseEn));
        QVERIFY(!QFileInfo::exists(platform::ModelDownloader::partPathFor(f.path("base.en"))));
    }
};

// A QCoreApplication, not a QApplication, runs the tests; quittingCancelsTheLoad runs and quits
// its event loop.
QTEST_GUILESS_MAIN(TestWhisperServiceWhisper)
#include "tst_whisperservice_whisper.moc"
