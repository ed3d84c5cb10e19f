#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include "settings/SettingsEnums.h"
#include "dictation/TranscriptionError.h"
#include "history/TranscriptionResult.h"
#include "platform/DecodingOptions.h"
#include "platform/SpeechRecognizer.h"

namespace platform {
class Clock;
class SpeechRecognizerFactory;
struct RecognizerCreation;
} // namespace platform
class UserSettings;

// A transcription's result, or the error that ended it.
using TranscriptionOutcome = std::variant<TranscriptionResult, TranscriptionError>;

// The bridge to the speech recogniser: loads one model variant at a time with a stepped
// progress and status text, and turns 16 kHz mono samples into a TranscriptionResult.
// Loads take turns: a new load cancels the running one and waits for it to end, and a
// cancelled load never becomes the loaded model. The loaded model stays in use while another
// is fetched, checked and loaded; only a model that has loaded replaces it, so a failed or
// cancelled change leaves dictation working with the model it had. The stored choice follows:
// it names the model in use until the new choice has loaded.
class WhisperService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(
        std::optional<WhisperModelVariant> loadedModel READ loadedModel NOTIFY loadedModelChanged)
    Q_PROPERTY(double modelLoadProgress READ modelLoadProgress NOTIFY modelLoadProgressChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(std::optional<TranscriptionError> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(
        QString loadingStatusMessage READ loadingStatusMessage NOTIFY loadingStatusMessageChanged)
    Q_PROPERTY(double lastProcessingTime READ lastProcessingTime NOTIFY lastProcessingTimeChanged)
    Q_PROPERTY(double lastRealTimeFactor READ lastRealTimeFactor NOTIFY lastRealTimeFactorChanged)
    Q_PROPERTY(std::optional<WhisperModelVariant> loadingModel READ loadingModel NOTIFY changed)
public:
    static constexpr double kSampleRate = 16000.0;
    static constexpr std::chrono::milliseconds kProgressInterval { 500 };

    WhisperService(platform::SpeechRecognizerFactory& recognizers, UserSettings& settings,
        platform::Clock& clock, const QString& modelsFolder, QObject* parent = nullptr);
    static WhisperService& shared();
    // The most a model's download may bring; without one, downloads have no size bound.
    using DownloadLimit = std::function<qint64(WhisperModelVariant)>;
    void setDownloadLimit(DownloadLimit limit) { m_downloadLimit = std::move(limit); }

    bool isTranscribing() const { return m_isTranscribing; }
    bool isDownloading() const { return m_isDownloading; }
    std::optional<WhisperModelVariant> loadedModel() const { return m_loadedModel; }
    double modelLoadProgress() const { return m_modelLoadProgress; }
    double downloadProgress() const { return m_downloadProgress; }
    std::optional<TranscriptionError> lastError() const { return m_lastError; }
    QString loadingStatusMessage() const { return m_loadingStatusMessage; }
    double lastProcessingTime() const { return m_lastProcessingTime; }
    double lastRealTimeFactor() const { return m_lastRealTimeFactor; }
    // The loaded recogniser; present exactly when a model is loaded.
    std::shared_ptr<platform::SpeechRecognizer> speechPipeline() const { return m_speechPipeline; }
    QString modelsFolder() const { return m_modelsFolder; }

    // Nothing on success; modelLoadFailed(detail) otherwise, a cancelled load included.
    QCoro::Task<std::optional<TranscriptionError>> loadModel(WhisperModelVariant variant);
    void cancelModelLoad();
    // A recording has started: the loaded recogniser may get ready for its transcription.
    void prepareForTranscription();
    // `language` overrides the setting; none takes the setting's code.
    QCoro::Task<TranscriptionOutcome> transcribe(
        QList<float> samples, std::optional<QString> language = std::nullopt);
    // Whether "<models folder>/<model name>" exists, as a file or a folder.
    bool isModelDownloaded(WhisperModelVariant variant) const;
    // Whether a load of the variant reads its model file from disk rather than fetching it.
    bool hasModelFile(WhisperModelVariant variant) const;
    // The variant the running load brings in; none while no load runs.
    std::optional<WhisperModelVariant> loadingModel() const { return m_loadingModel; }

    // The status text a load of the variant starts with: a download's, or a read from disk's.
    static QString preparingStatus(WhisperModelVariant variant, bool fetches);

    // What a failed load tells the user to do; the Models page says it in its own words.
    static QString modelsPageAdvice();

    // The options a transcription is decoded with under the current settings.
    platform::DecodingOptions decodingOptions(const std::optional<QString>& language) const;

signals:
    void isTranscribingChanged(bool value);
    void isDownloadingChanged(bool value);
    void loadedModelChanged(std::optional<WhisperModelVariant> value);
    void modelLoadProgressChanged(double value);
    void downloadProgressChanged(double value);
    void lastErrorChanged(std::optional<TranscriptionError> value);
    void loadingStatusMessageChanged(const QString& value);
    void lastProcessingTimeChanged(double value);
    void lastRealTimeFactorChanged(double value);
    void speechPipelineChanged();
    // After any of the fields above has changed.
    void changed();
    // A load has ended; the next one in line may start.
    void loadEnded();
    // Every load request, whoever made it: one started, and the newest one's end (a request
    // replaced by a newer one ends silently).
    void modelLoadStarted(WhisperModelVariant variant);
    void modelLoadFinished(WhisperModelVariant variant, std::optional<TranscriptionError> error);

private:
    struct Load;

    void keepStoredChoice();
    void setPreparingStatus(WhisperModelVariant variant, bool fetches);
    void startProgress(const std::shared_ptr<Load>& load);
    void stepProgress(Load& load);
    void markModelLoaded(
        WhisperModelVariant variant, std::shared_ptr<platform::SpeechRecognizer> recognizer);
    static QString loadFailureText(
        WhisperModelVariant variant, const platform::RecognizerCreation& creation);
    TranscriptionError failLoad(const Load& load, const QString& description);
    void finishLoad(
        const Load& load, WhisperModelVariant variant, std::optional<TranscriptionError> error);

    void setIsTranscribing(bool value);
    void setIsDownloading(bool value);
    void setLoadedModel(std::optional<WhisperModelVariant> value);
    void setModelLoadProgress(double value);
    void setDownloadProgress(double value);
    void setLastError(std::optional<TranscriptionError> value);
    void setLoadingStatusMessage(const QString& value);
    void setLastProcessingTime(double value);
    void setLastRealTimeFactor(double value);
    void setSpeechPipeline(std::shared_ptr<platform::SpeechRecognizer> value);
    void setLoadingModel(std::optional<WhisperModelVariant> value);

    platform::SpeechRecognizerFactory& m_recognizers;
    UserSettings& m_settings;
    platform::Clock& m_clock;
    QString m_modelsFolder;
    DownloadLimit m_downloadLimit;

    bool m_isTranscribing = false;
    bool m_isDownloading = false;
    std::optional<WhisperModelVariant> m_loadedModel;
    double m_modelLoadProgress = 0;
    double m_downloadProgress = 0;
    std::optional<TranscriptionError> m_lastError;
    QString m_loadingStatusMessage;
    double m_lastProcessingTime = 0;
    double m_lastRealTimeFactor = 0;
    std::shared_ptr<platform::SpeechRecognizer> m_speechPipeline;
    std::optional<WhisperModelVariant> m_loadingModel;

    // The newest load request; cancelModelLoad cancels it.
    std::shared_ptr<Load> m_currentLoad;
    quint64 m_loadSequence = 0;
    bool m_loadRunning = false;
};
