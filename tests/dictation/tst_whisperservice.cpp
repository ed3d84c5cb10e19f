/*
 * Drives WhisperService through a Fixture that wires it to a fake recognizer factory, a fake
 * clock, an in-memory secret store and a defaults store in a temporary folder. Each loadModel call
 * that reaches the factory appends one entry to recognizers.requests; the test then answers that
 * entry by index with finish or fail and collects the coroutine's result with QCoro::waitFor.
 * Request indexes count every request of the fixture's life, so a test that adds a load shifts the
 * indexes after it. Load progress is stepped by advancing the fake clock in 500 ms ticks, and
 * transcribe yields either a TranscriptionResult or a TranscriptionError.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "settings/UserSettings.h"
#include "dictation/WhisperService.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/FakeSpeechRecognizer.h"
#include "support/MemorySecretStore.h"

using namespace std::chrono_literals;

namespace {

// Members are built in declaration order: the temporary folder must exist before the store and the
// models path are taken from it, and settings must exist before the service that reads them, so
// reordering these fields breaks construction.
struct Fixture
{
    QTemporaryDir dir;
    // A second UserSettings built over this same store reads what was actually persisted, which
    // aFailedLoadLeavesANewerPickAlone uses to tell the stored choice from the in-memory one.
    platform::UserDefaults store { dir.path() + "/defaults" };
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
    FakeClock clock;
    FakeRecognizerFactory recognizers;
    WhisperService service { recognizers, settings, clock, dir.path() + "/Models" };

    // Answers the newest request as soon as loadModel returns, so it only fits when no other load
    // is running: a queued request reaches the factory later (see loadsTakeTurns), and size minus
    // one would then finish the wrong entry. Returns the recognizer only when the load reported no
    // error.
    std::shared_ptr<FakeSpeechRecognizer> load(WhisperModelVariant variant)
    {
        auto task = service.loadModel(variant);
        auto recognizer = recognizers.finish(int(recognizers.requests.size()) - 1);
        const auto error = QCoro::waitFor(task);
        return error ? nullptr : recognizer;
    }
};

platform::RecognitionResult result(const QString& text, const QString& language = "en")
{
    platform::RecognitionResult r;
    r.text = text;
    r.language = language;
    return r;
}

// A successful outcome maps to cancelled(), so a comparison against the error a test expects fails
// plainly instead of std::get throwing.
TranscriptionError errorOf(const TranscriptionOutcome& outcome)
{
    const auto* error = std::get_if<TranscriptionError>(&outcome);
    return error ? *error : TranscriptionError::cancelled();
}

} // namespace

class TestWhisperService : public QObject
{
    Q_OBJECT
private slots:
    // The stepped progress and its texts while a load waits, then the jump to the loaded state.
    void loadProgressFollowsTheTimer()
    {
        Fixture f;
        // No model is on disk here, so the load starts as a download at zero progress.
        auto task = f.service.loadModel(WhisperModelVariant::largev3Turbo);
        QCOMPARE(f.service.loadingStatusMessage(),
            QString("Preparing to download Large v3 Turbo (Recommended)..."));
        QVERIFY(f.service.isDownloading());
        QCOMPARE(f.service.modelLoadProgress(), 0.0);
        QCOMPARE(f.recognizers.requests.size(), 1);
        QCOMPARE(f.recognizers.requests[0].options.modelName, QString("large-v3-turbo"));

        // Each row is a clock step of 500 ms, the progress expected then, and the status. Progress
        // grows by 0.02 per step and is capped at 0.95: step 47 gives 0.94, step 48 would give
        // 0.96 and reads 0.95, and step 120 still reads 0.95. The status changes at steps 15, 30
        // and 43, that is at progress 0.30, 0.60 and 0.86.
        const struct
        {
            int step;
            double progress;
            const char* status;
        } expected[] = {
            { 1, 0.02, "Downloading model files..." },
            { 14, 0.28, "Downloading model files..." },
            { 15, 0.30, "Download in progress..." },
            { 29, 0.58, "Download in progress..." },
            { 30, 0.60, "Loading model into memory..." },
            { 42, 0.84, "Loading model into memory..." },
            { 43, 0.86, "Preparing model..." },
            { 47, 0.94, "Preparing model..." },
            { 48, 0.95, "Preparing model..." },
            { 120, 0.95, "Preparing model..." },
        };
        int step = 0;
        for (const auto& row : expected) {
            // Advancing by the difference keeps the clock at step times 500 ms in total; from step
            // 14 to 15 is one tick.
            f.clock.advance((row.step - step) * 500ms);
            step = row.step;
            // A tolerance is needed because the progress is a sum of doubles; 15 times 0.02 need
            // not equal 0.30 exactly.
            QVERIFY2(qAbs(f.service.modelLoadProgress() - row.progress) < 1e-9,
                qPrintable(QString::number(step)));
            QCOMPARE(f.service.loadingStatusMessage(), QString(row.status));
        }
        // The timer moves only modelLoadProgress; downloadProgress stays at zero until the load
        // completes.
        QCOMPARE(f.service.downloadProgress(), 0.0);

        f.recognizers.finish(0);
        QCOMPARE(QCoro::waitFor(task), std::nullopt);
        QCOMPARE(f.service.modelLoadProgress(), 1.0);
        QCOMPARE(f.service.downloadProgress(), 1.0);
        QCOMPARE(f.service.loadingStatusMessage(), QString("Model loaded successfully!"));
        QVERIFY(!f.service.isDownloading());
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::largev3Turbo);
        QVERIFY(f.service.speechPipeline());
        QCOMPARE(f.service.lastError(), std::nullopt);
        // Further ticks after success leave the progress at 1.0, so the timer no longer writes to
        // it.
        f.clock.advance(5s);
        QCOMPARE(f.service.modelLoadProgress(), 1.0);
    }

    void creationOptionsFollowTheSettings_data()
    {
        QTest::addColumn<bool>("useGPU");
        QTest::newRow("GPU allowed") << true;
        QTest::newRow("CPU only") << false;
    }
    void creationOptionsFollowTheSettings()
    {
        QFETCH(bool, useGPU);
        Fixture f;
        f.settings.setUseGPUAcceleration(useGPU);
        auto task = f.service.loadModel(WhisperModelVariant::smallEn);
        // value(0) returns a default entry when no request was made, so a missing request fails
        // the comparison instead of reading out of range.
        const auto options = f.recognizers.requests.value(0).options;
        QCOMPARE(options.modelName, QString("small.en"));
        QCOMPARE(options.useGPU, useGPU);
        // Prewarm and download are both requested whatever the GPU setting.
        QVERIFY(options.prewarm && options.download);
        // Answering the request lets the task end before the fixture is destroyed.
        f.recognizers.finish(0);
        QCOMPARE(QCoro::waitFor(task), std::nullopt);
    }

    void loadingTheLoadedVariantChangesNothing()
    {
        Fixture f;
        QVERIFY(f.load(WhisperModelVariant::baseEn));
        // The spy is attached after the first load so that only signals from the repeated request
        // are counted.
        QSignalSpy changes(&f.service, &WhisperService::changed);
        // Asking for the loaded variant resolves at once with no error, no changed signal and no
        // new factory request.
        QCOMPARE(QCoro::waitFor(f.service.loadModel(WhisperModelVariant::baseEn)), std::nullopt);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(f.recognizers.requests.size(), 1);
    }

    // A model on disk replaces the loaded one only once it has loaded: until then, and after
    // a failure, the old one dictates.
    void switchingVariantsKeepsTheOldUntilTheNewLoads()
    {
        Fixture f;
        auto kept = f.load(WhisperModelVariant::baseEn);
        QVERIFY(kept);
        kept->outcome.results = { result(" still here") };
        // A folder named after the model makes base count as downloaded, so this load takes the
        // on-disk path rather than a download.
        QVERIFY(QDir().mkpath(f.service.modelsFolder() + "/base"));
        auto failing = f.service.loadModel(WhisperModelVariant::base);
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::baseEn);
        // While the new load waits, transcription still goes to the old recognizer.
        const auto outcome = QCoro::waitFor(f.service.transcribe(QList<float>(16000, 0.1f)));
        QVERIFY(std::holds_alternative<TranscriptionResult>(outcome));
        f.recognizers.fail(1, "The model file is damaged");
        // The factory's message gets the sentence naming the model still in use appended.
        QCOMPARE(QCoro::waitFor(failing),
            TranscriptionError::modelLoadFailed("The model file is damaged. Still using "
                + displayName(WhisperModelVariant::baseEn) + "."));
        QVERIFY(f.service.speechPipeline() == kept);

        // The retry is request 2, since requests 0 and 1 were answered above.
        auto task = f.service.loadModel(WhisperModelVariant::base);
        f.recognizers.finish(2);
        QCOMPARE(QCoro::waitFor(task), std::nullopt);
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::base);
        QVERIFY(f.service.speechPipeline() != kept);
    }

    // A load that fails after the user has picked yet another model leaves that newer pick
    // alone; the store keeps the model in use for the next start.
    void aFailedLoadLeavesANewerPickAlone()
    {
        Fixture f;
        // The selection starts at baseEn and that load succeeds, so baseEn is both selected and in
        // use.
        f.settings.setSelectedModel(WhisperModelVariant::baseEn);
        QVERIFY(f.load(WhisperModelVariant::baseEn));
        f.settings.setSelectedModel(WhisperModelVariant::small);
        auto failing = f.service.loadModel(WhisperModelVariant::small);
        // The user picks medium while the small load is still running, so that load is no longer
        // the current pick.
        f.settings.setSelectedModel(WhisperModelVariant::medium);
        f.recognizers.fail(1, "HTTP 404");
        QVERIFY(QCoro::waitFor(failing));
        QCOMPARE(f.settings.selectedModel(), WhisperModelVariant::medium);
        MemorySecretStore secrets;
        // A fresh UserSettings over the same store reads baseEn: the stored choice is the model in
        // use, not the in-memory pick.
        QCOMPARE(UserSettings(f.store, secrets).selectedModel(), WhisperModelVariant::baseEn);

        // The pick given up, the failure gives the choice back to the model in use.
        auto again = f.service.loadModel(WhisperModelVariant::medium);
        f.recognizers.fail(2, "HTTP 404");
        QVERIFY(QCoro::waitFor(again));
        QCOMPARE(f.settings.selectedModel(), WhisperModelVariant::baseEn);
    }

    // A model not on disk is downloaded while the loaded one keeps transcribing; a failed
    // download keeps it and says so, a cancel keeps it without calling that a failure, and
    // choosing the loaded model again drops the download.
    void missingModelIsFetchedBeforeTheLoadedOneGoes()
    {
        Fixture f;
        auto kept = f.load(WhisperModelVariant::baseEn);
        QVERIFY(kept);
        kept->outcome.results = { result(" still here") };
        QSignalSpy started(&f.service, &WhisperService::modelLoadStarted);
        QSignalSpy finished(&f.service, &WhisperService::modelLoadFinished);

        // small is not on disk, so this starts a download and emits modelLoadStarted once.
        auto failing = f.service.loadModel(WhisperModelVariant::small);
        QCOMPARE(started.size(), 1);
        QVERIFY(f.service.isDownloading());
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::baseEn);
        // Two ticks move the progress while baseEn is still the loaded model.
        f.clock.advance(1s);
        QVERIFY(f.service.modelLoadProgress() > 0);
        const auto outcome = QCoro::waitFor(f.service.transcribe(QList<float>(16000, 0.1f)));
        QVERIFY(std::holds_alternative<TranscriptionResult>(outcome));
        f.recognizers.fail(1, "HTTP 404");
        const auto error = QCoro::waitFor(failing);
        const auto said = TranscriptionError::modelLoadFailed(
            "HTTP 404. Still using " + displayName(WhisperModelVariant::baseEn) + ".");
        QCOMPARE(error, said);
        QCOMPARE(f.service.lastError(), said);
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::baseEn);
        QVERIFY(f.service.speechPipeline() == kept);
        QCOMPARE(finished.size(), 1);

        // The cancel comes before the factory answers; request 2 still produces a recognizer, yet
        // the task fails with the cancel text and the old pipeline stays.
        auto cancelled = f.service.loadModel(WhisperModelVariant::small);
        f.service.cancelModelLoad();
        f.recognizers.finish(2);
        QCOMPARE(QCoro::waitFor(cancelled),
            TranscriptionError::modelLoadFailed("Transcription cancelled"));
        QVERIFY(f.service.speechPipeline() == kept);

        // This medium request becomes request 3; picking baseEn, which is already loaded, resolves
        // at once, cancels request 3's token and clears the downloading state before the factory
        // answers.
        auto dropped = f.service.loadModel(WhisperModelVariant::medium);
        QCOMPARE(QCoro::waitFor(f.service.loadModel(WhisperModelVariant::baseEn)), std::nullopt);
        QVERIFY(f.recognizers.requests[3].token->isCancelled());
        QVERIFY(!f.service.isDownloading());
        f.recognizers.finish(3);
        // Answering the dropped request afterwards still ends its task with an error and changes
        // nothing.
        QVERIFY(QCoro::waitFor(dropped).has_value());
        QVERIFY(f.service.speechPipeline() == kept);
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::baseEn);
        // Every request was announced; the replaced one ended silently.
        QCOMPARE(started.size(), 4);
        // The last modelLoadFinished, whose second argument is the error, carries none; it comes
        // from the re-pick of baseEn.
        QCOMPARE(finished.size(), 3);
        QCOMPARE(finished.last().at(1).value<std::optional<TranscriptionError>>(), std::nullopt);
    }

    void failedCreationReportsItsReason()
    {
        Fixture f;
        // Failing request 0 with nothing loaded yet: the status gets the "Failed: " prefix,
        // progress returns to zero and there is no pipeline.
        auto task = f.service.loadModel(WhisperModelVariant::tiny);
        f.recognizers.fail(0, "No network connection");
        const auto error = QCoro::waitFor(task);
        QCOMPARE(error, TranscriptionError::modelLoadFailed("No network connection"));
        QCOMPARE(f.service.lastError(), error);
        QCOMPARE(f.service.loadingStatusMessage(), QString("Failed: No network connection"));
        QVERIFY(!f.service.isDownloading());
        QCOMPARE(f.service.modelLoadProgress(), 0.0);
        QVERIFY(!f.service.speechPipeline());
    }

    // The reset is immediate; the load ends as failed with the cancel text, and the recogniser
    // it still produced is dropped.
    void cancelDuringLoad()
    {
        Fixture f;
        auto task = f.service.loadModel(WhisperModelVariant::tiny);
        // Two seconds are four ticks, so the progress is 0.08 just before the cancel.
        f.clock.advance(2s);
        f.service.cancelModelLoad();
        QVERIFY(!f.service.isDownloading());
        QCOMPARE(f.service.modelLoadProgress(), 0.0);
        QCOMPARE(f.service.loadingStatusMessage(), QString());
        QVERIFY(f.recognizers.requests[0].token->isCancelled());
        // Ticks after the cancel leave the progress at zero, so the cancel also stopped the timer.
        f.clock.advance(2s);
        QCOMPARE(f.service.modelLoadProgress(), 0.0);

        // The factory still delivers a recognizer for the cancelled request; the service does not
        // install it.
        f.recognizers.finish(0);
        const auto error = QCoro::waitFor(task);
        QCOMPARE(error, TranscriptionError::modelLoadFailed("Transcription cancelled"));
        QCOMPARE(f.service.loadingStatusMessage(), QString("Failed: Transcription cancelled"));
        QCOMPARE(f.service.lastError(), error);
        QVERIFY(!f.service.speechPipeline());
        QCOMPARE(f.service.loadedModel(), std::nullopt);
    }

    void cancelWithoutLoadKeepsTheModel()
    {
        Fixture f;
        QVERIFY(f.load(WhisperModelVariant::tiny));
        // With no load running the cancel only clears the status; the loaded model and its
        // pipeline stay.
        f.service.cancelModelLoad();
        QCOMPARE(f.service.loadingStatusMessage(), QString());
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::tiny);
        QVERIFY(f.service.speechPipeline());
        // The next load has a fresh flag and succeeds.
        QVERIFY(f.load(WhisperModelVariant::base));
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::base);
    }

    // A second request cancels the running load and starts only after it ended; a request
    // replaced while it waits never runs; a cancelled load never becomes the loaded model.
    void loadsTakeTurns()
    {
        Fixture f;
        // Three requests back to back: only the first reaches the factory and its token is
        // cancelled by the second; the second is replaced by the third while it waits and never
        // reaches the factory.
        auto first = f.service.loadModel(WhisperModelVariant::tiny);
        auto second = f.service.loadModel(WhisperModelVariant::base);
        auto third = f.service.loadModel(WhisperModelVariant::small);
        QVERIFY(f.recognizers.requests[0].token->isCancelled());
        QCOMPARE(f.recognizers.requests.size(), 1);

        // Ending request 0 ends both the first and the waiting second task with the cancel text.
        f.recognizers.finish(0);
        QCOMPARE(
            QCoro::waitFor(first), TranscriptionError::modelLoadFailed("Transcription cancelled"));
        QCOMPARE(
            QCoro::waitFor(second), TranscriptionError::modelLoadFailed("Transcription cancelled"));
        // QTRY_COMPARE polls because the third request reaches the factory only after the first
        // has ended, not within the same call.
        QTRY_COMPARE(f.recognizers.requests.size(), 2);
        QCOMPARE(f.recognizers.requests[1].options.modelName, QString("small"));
        // The cancelled tiny load never became the pipeline, so nothing is loaded while small
        // downloads.
        QVERIFY(!f.service.speechPipeline());
        QVERIFY(f.service.isDownloading());
        QCOMPARE(f.service.loadingStatusMessage(),
            QString("Preparing to download Small (Multilingual)..."));

        f.recognizers.finish(1);
        QCOMPARE(QCoro::waitFor(third), std::nullopt);
        QCOMPARE(f.service.loadedModel(), WhisperModelVariant::small);
        QCOMPARE(f.service.lastError(), std::nullopt);
    }

    void transcribeGuards()
    {
        Fixture f;
        QSignalSpy changes(&f.service, &WhisperService::changed);
        // With no model loaded the call returns modelNotLoaded and emits no changed signal.
        QCOMPARE(errorOf(QCoro::waitFor(f.service.transcribe({ 0.1f }))),
            TranscriptionError::modelNotLoaded());
        QCOMPARE(changes.count(), 0);
        QVERIFY(f.load(WhisperModelVariant::tiny));
        changes.clear();
        // Empty audio is rejected with noAudioData, again without a changed signal.
        QCOMPARE(
            errorOf(QCoro::waitFor(f.service.transcribe({}))), TranscriptionError::noAudioData());
        QCOMPARE(changes.count(), 0);
    }

    void resultTextsAreJoinedAndTrimmed_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("expected");
        // Pieces are joined with one space and only the ends are trimmed: " a", "" and "b" join to
        // " a  b", which trims to "a  b".
        QTest::newRow("outer blanks") << QStringList { " Hello", "world " } << "Hello world";
        QTest::newRow("inner blanks kept") << QStringList { "  two  spaces\n" } << "two  spaces";
        QTest::newRow("empty piece") << QStringList { " a", "", "b" } << "a  b";
        // Text that is empty after trimming, including no results at all, becomes a "No speech
        // detected" failure.
        QTest::newRow("only blanks") << QStringList { " ", "\n\t" } << QString();
        QTest::newRow("no results") << QStringList {} << QString();
    }
    void resultTextsAreJoinedAndTrimmed()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, expected);
        Fixture f;
        auto recognizer = f.load(WhisperModelVariant::tiny);
        for (const auto& text : texts)
            recognizer->outcome.results.append(result(text));
        // The audio content does not matter: the fake returns the texts set above whatever samples
        // it gets.
        const auto outcome = QCoro::waitFor(f.service.transcribe(QList<float>(8000, 0.0f)));
        QVERIFY(!f.service.isTranscribing());
        if (expected.isEmpty()) {
            const auto error = TranscriptionError::transcriptionFailed("No speech detected");
            QCOMPARE(errorOf(outcome), error);
            QCOMPARE(f.service.lastError(), error);
            return;
        }
        QCOMPARE(std::get<TranscriptionResult>(outcome).text, expected);
    }

    // 16,000 samples whose transcription takes 0.5 s: one second of audio at half real time.
    void resultRecordsTimesModelAndLanguage()
    {
        Fixture f;
        // The selection names largev2 while baseEn is loaded; modelUsed must report the loaded
        // baseEn.
        f.settings.setSelectedModel(WhisperModelVariant::largev2);
        auto recognizer = f.load(WhisperModelVariant::baseEn);
        recognizer->outcome.results = { result(" Guten Tag", "de"), result("again", "en") };
        // The fake takes 500 ms on the fixture clock, so the work finishes only when the test
        // advances it.
        recognizer->clock = &f.clock;
        recognizer->duration = 500ms;
        const QDateTime started = f.clock.now();

        auto task = f.service.transcribe(QList<float>(16000, 0.2f));
        QVERIFY(f.service.isTranscribing());
        // Advancing the clock lets the fake recognizer complete; until then the service reports
        // that it is transcribing.
        f.clock.advance(500ms);
        const auto outcome = QCoro::waitFor(task);
        QVERIFY(!f.service.isTranscribing());
        const auto& record = std::get<TranscriptionResult>(outcome);
        QCOMPARE(record.text, QString("Guten Tag again"));
        // 16,000 samples at 16 kHz give 1.0 s; 0.5 s of processing over 1.0 s of audio gives a
        // real-time factor of 0.5.
        QCOMPARE(record.duration, 1.0);
        QCOMPARE(record.processingTime, 0.5);
        QCOMPARE(f.service.lastProcessingTime(), 0.5);
        QCOMPARE(f.service.lastRealTimeFactor(), 0.5);
        QCOMPARE(record.modelUsed, WhisperModelVariant::baseEn);
        // The language comes from the first result, "de", even though the second reports "en".
        QCOMPARE(record.language, QString("de"));
        // The record is dated when the transcription ended, start plus the 500 ms of processing.
        QCOMPARE(record.date(), started.addMSecs(500));
        QVERIFY(!record.id.isNull());
        QCOMPARE(record.improvedText, std::nullopt);
        QCOMPARE(record.confidence, std::nullopt);
        QCOMPARE(record.audioFileURL, std::nullopt);
        QCOMPARE(record.wordTimestamps, std::nullopt);
        // The recognizer received all 16,000 samples.
        QCOMPARE(recognizer->samples.value(0).size(), 16000);
    }

    void wordTimingsKeepTheirOrder()
    {
        Fixture f;
        auto recognizer = f.load(WhisperModelVariant::tiny);
        platform::RecognitionResult first = result(" one two");
        // Words come only from segments that carry a word list; the " two" segment has none, so
        // two words are expected in result order.
        first.segments.append({ " one", 0.0f, 0.4f,
            QList<platform::RecognizedWord> { { "one", 0.0f, 0.4f, 0.5f } } });
        first.segments.append({ " two", 0.4f, 0.9f, std::nullopt });
        platform::RecognitionResult second = result(" three");
        second.segments.append({ " three", 1.0f, 1.5f,
            QList<platform::RecognizedWord> { { "three", 1.0f, 1.25f, 0.75f } } });
        recognizer->outcome.results = { first, second };

        const auto outcome = QCoro::waitFor(f.service.transcribe(QList<float>(32000, 0.0f)));
        const auto& words = std::get<TranscriptionResult>(outcome).wordTimestamps;
        QVERIFY(words);
        QCOMPARE(words->size(), 2);
        // 0.4f widened to double is not exactly 0.4, hence double(0.4f); 1.25 and 0.75 are exact
        // in float.
        QCOMPARE(words->at(0), (WordTimestamp { "one", 0.0, double(0.4f), 0.5 }));
        QCOMPARE(words->at(1), (WordTimestamp { "three", 1.0, 1.25, 0.75 }));
    }

    void decodingOptionsFollowTheSettings_data()
    {
        QTest::addColumn<TranscriptionLanguage>("language");
        QTest::addColumn<bool>("translate");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expectedLanguage");
        // Auto-detect sends no language, German sends "de", and an argument to transcribe
        // overrides the setting, French here giving way to "ja".
        QTest::newRow("automatic")
            << TranscriptionLanguage::autoDetect << false << QString() << QString();
        QTest::newRow("German, translated")
            << TranscriptionLanguage::german << true << QString() << "de";
        QTest::newRow("argument wins") << TranscriptionLanguage::french << false << "ja"
                                       << "ja";
    }
    void decodingOptionsFollowTheSettings()
    {
        QFETCH(TranscriptionLanguage, language);
        QFETCH(bool, translate);
        QFETCH(QString, argument);
        QFETCH(QString, expectedLanguage);
        Fixture f;
        f.settings.setTranscriptionLanguage(language);
        f.settings.setTranslateToEnglish(translate);
        auto recognizer = f.load(WhisperModelVariant::tiny);
        // The fake reports "sv", and the result takes the recognizer's language, not the requested
        // one.
        recognizer->outcome.results = { result("text", "sv") };
        // A null string stands for no override, so only the "ja" row passes one.
        const std::optional<QString> override
            = argument.isNull() ? std::nullopt : std::optional(argument);
        const auto outcome = QCoro::waitFor(f.service.transcribe({ 0.1f }, override));
        QCOMPARE(std::get<TranscriptionResult>(outcome).language, QString("sv"));
        // These are the decoding options of the first transcribe call.
        const auto options = recognizer->calls.value(0);
        QCOMPARE(options.task,
            translate ? platform::DecodingOptions::Task::translate
                      : platform::DecodingOptions::Task::transcribe);
        QCOMPARE(options.language.value_or(QString()), expectedLanguage);
        QCOMPARE(options.language.has_value(), !expectedLanguage.isEmpty());
        // These values hold in every row: word timestamps on, timestamps kept, temperature zero
        // and two fallbacks.
        QVERIFY(options.wordTimestamps && !options.withoutTimestamps);
        QCOMPARE(options.temperature, 0.0);
        QCOMPARE(options.temperatureFallbackCount, 2);
    }

    void recognizerFailureIsReported()
    {
        Fixture f;
        auto recognizer = f.load(WhisperModelVariant::tiny);
        // The recognizer's error text is passed on as a transcriptionFailed error, and
        // isTranscribing is cleared afterwards.
        recognizer->outcome.error = "out of memory";
        const auto outcome = QCoro::waitFor(f.service.transcribe({ 0.1f }));
        const auto expected = TranscriptionError::transcriptionFailed("out of memory");
        QCOMPARE(errorOf(outcome), expected);
        QCOMPARE(f.service.lastError(), expected);
        QVERIFY(!f.service.isTranscribing());
    }

    void isModelDownloadedLooksForTheModelName_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("expected");
        // Only an entry named exactly "base.en" counts, whether folder or file; "base" and a
        // partial download with another name do not.
        QTest::newRow("folder") << "base.en" << true << true;
        QTest::newRow("file") << "base.en" << false << true;
        QTest::newRow("other variant") << "base" << true << false;
        QTest::newRow("download in progress") << "ggml-base.en-q8_0.bin.part" << false << false;
        QTest::newRow("nothing") << QString() << false << false;
    }
    void isModelDownloadedLooksForTheModelName()
    {
        QFETCH(QString, entry);
        QFETCH(bool, isFolder);
        QFETCH(bool, expected);
        Fixture f;
        const QString models = f.service.modelsFolder();
        QVERIFY(QDir().mkpath(models));
        // An empty entry leaves the models folder empty.
        if (!entry.isEmpty()) {
            if (isFolder)
                QVERIFY(QDir(models).mkdir(entry));
            else {
                QFile file(models + '/' + entry);
                // Opening for writing creates an empty file, which is enough to be found.
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        QCOMPARE(f.service.isModelDownloaded(WhisperModelVariant::baseEn), expected);
    }
};

// Creates a QCoreApplication and runs every private slot in turn; each _data slot feeds its rows
// to the test of the same name.
QTEST_GUILESS_MAIN(TestWhisperService)
#include "tst_whisperservice.moc"
