#include "dictation/WhisperService.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <QCoroSignal>

#include "settings/UserSettings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ModelDownloader.h"
#include "platform/SpeechRecognizerFactory.h"
#include "platform/WhisperModelFile.h"
#include "platform/WhisperRecognizerFactory.h"

using namespace std::chrono_literals;

// One load request: its own cancel flag, and the stepped progress it runs while it waits.
struct WhisperService::Load
{
    quint64 sequence = 0;
    std::shared_ptr<platform::CancelToken> token = std::make_shared<platform::CancelToken>();
    std::unique_ptr<platform::Ticker> progress;
    double progressValue = 0;
    // The model is fetched first: the progress texts speak of a download.
    bool fetches = true;
};

WhisperService::WhisperService(platform::SpeechRecognizerFactory& recognizers,
    UserSettings& settings, platform::Clock& clock, const QString& modelsFolder, QObject* parent)
    : QObject(parent)
    , m_recognizers(recognizers)
    , m_settings(settings)
    , m_clock(clock)
    , m_modelsFolder(modelsFolder)
{
    // Direct: the override is in place before the settings store the new choice.
    connect(&m_settings, &UserSettings::selectedModelChanged, this,
        &WhisperService::keepStoredChoice, Qt::DirectConnection);
    connect(this, &WhisperService::loadedModelChanged, this, &WhisperService::keepStoredChoice,
        Qt::DirectConnection);
    // Quitting waits for no computation: a load, a warm-up or a transcription ends at the
    // engine's next step (its result would be dropped), and a load still queued never starts.
    // Before the other quit work, which then has the processor to itself.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_recognizers.stopAll();
            if (m_loadRunning) cancelModelLoad();
        });
}

void WhisperService::keepStoredChoice()
{
    // The next start loads the stored choice: it stays on the model in use until the new
    // choice has loaded. With nothing loaded the user's pick is stored as it is.
    const bool pending = m_loadedModel && *m_loadedModel != m_settings.selectedModel();
    m_settings.setStoredModelOverride(pending ? m_loadedModel : std::nullopt);
}

WhisperService& WhisperService::shared()
{
    static auto* downloader = new platform::ModelDownloader;
    static auto* recognizers = new platform::WhisperRecognizerFactory(
        *downloader, platform::WhisperRecognizerFactory::defaultModelsFolder());
    static auto* service = new WhisperService(*recognizers, UserSettings::shared(),
        platform::Clock::system(), platform::WhisperRecognizerFactory::defaultModelsFolder());
    return *service;
}

QCoro::Task<std::optional<TranscriptionError>> WhisperService::loadModel(
    WhisperModelVariant variant)
{
    platform::logSystem(
        QStringLiteral("[WhisperService] loadModel called with variant: ") + modelName(variant));
    emit modelLoadStarted(variant);
    if (m_speechPipeline && m_loadedModel == variant) {
        platform::logSystem(QStringLiteral("[WhisperService] Model already loaded, skipping"));
        // A download of another model that was to replace this one is not wanted any more.
        if (m_loadRunning) {
            ++m_loadSequence;
            cancelModelLoad();
        }
        emit modelLoadFinished(variant, std::nullopt);
        co_return std::nullopt;
    }
    cancelModelLoad();
    auto load = std::make_shared<Load>();
    load->sequence = ++m_loadSequence;
    m_currentLoad = load;

    // The load just cancelled (if any) ends first, so two loads never overlap.
    QPointer<WhisperService> self(this);
    while (m_loadRunning) {
        co_await qCoro(this, &WhisperService::loadEnded);
        if (!self) co_return TranscriptionError::cancelled();
    }
    if (load->sequence != m_loadSequence) // a newer request replaced this one before it began
        co_return failLoad(*load, TranscriptionError::cancelled().errorDescription());
    m_loadRunning = true;
    auto finished = [this, self] {
        if (!self) return;
        m_loadRunning = false;
        // Queued: this load's caller hears its outcome before the next load starts.
        QMetaObject::invokeMethod(this, &WhisperService::loadEnded, Qt::QueuedConnection);
    };

    // The old model keeps working until the new one has loaded, whether that one is on disk or
    // must be fetched first: a failed or cancelled change leaves dictation as it was.
    load->fetches = !hasModelFile(variant);
    setLoadingModel(variant);
    setPreparingStatus(variant, load->fetches);
    startProgress(load);
    platform::logSystem(
        QStringLiteral("[WhisperService] Initializing the whisper.cpp recognizer for ")
        + modelName(variant) + QStringLiteral("..."));
    if (load->token->isCancelled()) {
        load->progress.reset();
        const auto error = failLoad(*load, TranscriptionError::cancelled().errorDescription());
        finished();
        finishLoad(*load, variant, error);
        co_return error;
    }

    platform::RecognizerOptions options;
    options.modelName = modelName(variant);
    options.useGPU = m_settings.useGPUAcceleration();
    options.verbose = true;
    options.prewarm = true;
    options.download = true;
    if (m_downloadLimit) options.maxDownloadBytes = m_downloadLimit(variant);
    const platform::RecognizerCreation creation
        = co_await m_recognizers.create(options, load->token);
    if (!self) co_return TranscriptionError::cancelled();
    load->progress.reset();

    std::optional<TranscriptionError> error;
    if (load->token->isCancelled()) // the new recogniser, if any, is dropped here
        error = failLoad(*load, TranscriptionError::cancelled().errorDescription());
    else if (!creation.recognizer)
        error = failLoad(*load, loadFailureText(variant, creation));
    else {
        platform::logSystem(QStringLiteral("[WhisperService] Recognizer initialized successfully"));
        markModelLoaded(variant, creation.recognizer);
        platform::logSystem(
            QStringLiteral("[WhisperService] Model ready - isModelLoaded: %1, speechPipeline: %2")
                .arg(m_speechPipeline ? 1 : 0)
                .arg(m_speechPipeline ? QStringLiteral("exists") : QStringLiteral("nil")));
    }
    finished();
    finishLoad(*load, variant, error);
    co_return error;
}

void WhisperService::finishLoad(
    const Load& load, WhisperModelVariant variant, std::optional<TranscriptionError> error)
{
    if (load.sequence != m_loadSequence) return;
    setLoadingModel(std::nullopt);
    // The choice follows the model that stays in use: a failed or cancelled change stored as
    // the choice would leave the next start without any model while the working one is on disk.
    if (error && m_speechPipeline && m_loadedModel && *m_loadedModel != variant
        && m_settings.selectedModel() == variant) {
        platform::logSystem(QStringLiteral("[WhisperService] Keeping ") + modelName(*m_loadedModel)
            + QStringLiteral(" as the selected model"));
        m_settings.setSelectedModel(*m_loadedModel);
    }
    emit modelLoadFinished(variant, std::move(error));
}

void WhisperService::cancelModelLoad()
{
    platform::logSystem(QStringLiteral("[WhisperService] Cancelling model load"));
    if (m_currentLoad) m_currentLoad->token->cancel();
    // Every caller is on the main thread, so the reset is done at once rather than queued;
    // the running load's own later writes therefore always come after it.
    setIsDownloading(false);
    setModelLoadProgress(0);
    setLoadingStatusMessage(QString());
    setLoadingModel(std::nullopt);
}

QString WhisperService::modelsPageAdvice()
{
    return QStringLiteral("Choose or download another model on the Models page.");
}

QString WhisperService::loadFailureText(
    WhisperModelVariant variant, const platform::RecognizerCreation& creation)
{
    // The recogniser refuses a model file on disk without knowing which model the user picked:
    // the user is told which one.
    if (creation.fileRefused)
        return QStringLiteral("The model file of %1 cannot be used. ").arg(displayName(variant))
            + modelsPageAdvice();
    return creation.error;
}

TranscriptionError WhisperService::failLoad(const Load& load, const QString& description)
{
    platform::logSystem(QStringLiteral("[WhisperService] Error loading model: ") + description);
    // The model that was loaded before this load began is still there: the user hears so (a
    // cancel keeps its own text, which is not called a failure).
    const bool keptModel = m_speechPipeline && m_loadedModel
        && description != TranscriptionError::cancelled().errorDescription();
    const QString detail = keptModel
        ? description + (description.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". "))
            + QStringLiteral("Still using ") + displayName(*m_loadedModel) + u'.'
        : description;
    const auto error = TranscriptionError::modelLoadFailed(detail);
    // A load replaced by a newer one leaves the fields to that one.
    if (load.sequence == m_loadSequence) {
        setIsDownloading(false);
        setModelLoadProgress(0);
        setLoadingStatusMessage(QStringLiteral("Failed: ") + description);
        setLastError(error);
    }
    return error;
}

void WhisperService::setPreparingStatus(WhisperModelVariant variant, bool fetches)
{
    setModelLoadProgress(0);
    setDownloadProgress(0);
    setIsDownloading(true);
    setLoadingStatusMessage(preparingStatus(variant, fetches));
}

QString WhisperService::preparingStatus(WhisperModelVariant variant, bool fetches)
{
    // A model on disk is only read: the user is not told of a download that does not happen.
    return (fetches ? QStringLiteral("Preparing to download ") : QStringLiteral("Loading "))
        + displayName(variant) + QStringLiteral("...");
}

// The progress is simulated: the recogniser reports none while it downloads and loads.
void WhisperService::startProgress(const std::shared_ptr<Load>& load)
{
    load->progress = m_clock.createTicker();
    connect(load->progress.get(), &platform::Ticker::tick, this,
        [this, weak = std::weak_ptr<Load>(load)] {
            if (const auto load = weak.lock()) stepProgress(*load);
        });
    load->progress->start(kProgressInterval);
}

void WhisperService::stepProgress(Load& load)
{
    // The old model may still be loaded while a new one downloads: the load's own flag counts.
    if (m_isDownloading) {
        const double next = load.progressValue + 0.02;
        setModelLoadProgress(std::min(next, 0.95));
        if (!load.fetches)
            setLoadingStatusMessage(next < 0.85 ? QStringLiteral("Loading model into memory...")
                                                : QStringLiteral("Preparing model..."));
        else if (next < 0.3)
            setLoadingStatusMessage(QStringLiteral("Downloading model files..."));
        else if (next < 0.6)
            setLoadingStatusMessage(QStringLiteral("Download in progress..."));
        else if (next < 0.85)
            setLoadingStatusMessage(QStringLiteral("Loading model into memory..."));
        else
            setLoadingStatusMessage(QStringLiteral("Preparing model..."));
        load.progressValue = next;
    }
    if (load.progressValue >= 0.95 || !m_isDownloading) load.progress->stop();
}

void WhisperService::markModelLoaded(
    WhisperModelVariant variant, std::shared_ptr<platform::SpeechRecognizer> recognizer)
{
    setSpeechPipeline(std::move(recognizer));
    setLoadedModel(variant);
    setModelLoadProgress(1.0);
    setDownloadProgress(1.0);
    setIsDownloading(false);
    setLoadingStatusMessage(QStringLiteral("Model loaded successfully!"));
    setLastError(std::nullopt);
}

platform::DecodingOptions WhisperService::decodingOptions(
    const std::optional<QString>& language) const
{
    platform::DecodingOptions options;
    options.task = m_settings.translateToEnglish() ? platform::DecodingOptions::Task::translate
                                                   : platform::DecodingOptions::Task::transcribe;
    options.language = language ? language : whisperCode(m_settings.transcriptionLanguage());
    return options;
}

void WhisperService::prepareForTranscription()
{
    if (m_speechPipeline) m_speechPipeline->prepare();
}

QCoro::Task<TranscriptionOutcome> WhisperService::transcribe(
    QList<float> samples, std::optional<QString> language)
{
    if (!m_speechPipeline) co_return TranscriptionError::modelNotLoaded();
    if (samples.isEmpty()) co_return TranscriptionError::noAudioData();
    setIsTranscribing(true);
    const qint64 started = m_clock.monotonicMs();
    const double audioSeconds = double(samples.size()) / kSampleRate;

    // The recogniser stays alive for this call even if a model switch releases it meanwhile.
    const auto recognizer = m_speechPipeline;
    QPointer<WhisperService> self(this);
    const platform::DecodingOptions options = decodingOptions(language);
    const platform::RecognitionOutcome outcome
        = co_await recognizer->transcribe(std::move(samples), options);
    if (!self) co_return TranscriptionError::cancelled();
    if (outcome.error) {
        const auto error = TranscriptionError::transcriptionFailed(*outcome.error);
        setLastError(error);
        setIsTranscribing(false);
        co_return error;
    }

    const double processingTime = double(m_clock.monotonicMs() - started) / 1000.0;
    setLastProcessingTime(processingTime);
    setLastRealTimeFactor(processingTime / audioSeconds);

    QStringList texts;
    for (const auto& result : outcome.results)
        texts.append(result.text);
    const QString text = texts.join(u' ').trimmed();
    if (text.isEmpty()) {
        const auto error
            = TranscriptionError::transcriptionFailed(QStringLiteral("No speech detected"));
        setLastError(error);
        setIsTranscribing(false);
        co_return error;
    }

    QList<WordTimestamp> words;
    for (const auto& result : outcome.results)
        for (const auto& segment : result.segments)
            for (const auto& word : segment.words.value_or(QList<platform::RecognizedWord>()))
                words.append(
                    { word.word, double(word.start), double(word.end), double(word.probability) });
    setLastError(std::nullopt);

    TranscriptionResult result;
    result.id = QUuid::createUuid();
    result.text = text;
    result.timestamp = TranscriptionResult::referenceSeconds(m_clock.now());
    result.duration = audioSeconds;
    result.processingTime = processingTime;
    result.modelUsed = m_loadedModel.value_or(m_settings.selectedModel());
    if (!outcome.results.isEmpty() && !outcome.results.first().language.isEmpty())
        result.language = outcome.results.first().language;
    if (!words.isEmpty()) result.wordTimestamps = words;
    setIsTranscribing(false);
    co_return result;
}

bool WhisperService::isModelDownloaded(WhisperModelVariant variant) const
{
    return QFileInfo::exists(m_modelsFolder + u'/' + modelName(variant));
}

bool WhisperService::hasModelFile(WhisperModelVariant variant) const
{
    const QString name = modelName(variant);
    return QFileInfo(
        m_modelsFolder + u'/' + name + u'/' + platform::WhisperModelFile::fileNameFor(name))
        .isFile();
}

#define QUILLMAR_SETTER(Name, member, Type, signal)                                                \
    void WhisperService::Name(Type value)                                                          \
    {                                                                                              \
        if (member == value) return;                                                               \
        member = std::move(value);                                                                 \
        emit signal(member);                                                                       \
        emit changed();                                                                            \
    }

QUILLMAR_SETTER(setIsTranscribing, m_isTranscribing, bool, isTranscribingChanged)
QUILLMAR_SETTER(setIsDownloading, m_isDownloading, bool, isDownloadingChanged)
QUILLMAR_SETTER(
    setLoadedModel, m_loadedModel, std::optional<WhisperModelVariant>, loadedModelChanged)
QUILLMAR_SETTER(setModelLoadProgress, m_modelLoadProgress, double, modelLoadProgressChanged)
QUILLMAR_SETTER(setDownloadProgress, m_downloadProgress, double, downloadProgressChanged)
QUILLMAR_SETTER(setLastError, m_lastError, std::optional<TranscriptionError>, lastErrorChanged)
QUILLMAR_SETTER(
    setLoadingStatusMessage, m_loadingStatusMessage, const QString&, loadingStatusMessageChanged)
QUILLMAR_SETTER(setLastProcessingTime, m_lastProcessingTime, double, lastProcessingTimeChanged)
QUILLMAR_SETTER(setLastRealTimeFactor, m_lastRealTimeFactor, double, lastRealTimeFactorChanged)

void WhisperService::setLoadingModel(std::optional<WhisperModelVariant> value)
{
    if (m_loadingModel == value) return;
    m_loadingModel = value;
    emit changed();
}

#undef QUILLMAR_SETTER

void WhisperService::setSpeechPipeline(std::shared_ptr<platform::SpeechRecognizer> value)
{
    if (m_speechPipeline == value) return;
    m_speechPipeline = std::move(value);
    emit speechPipelineChanged();
    emit changed();
}
