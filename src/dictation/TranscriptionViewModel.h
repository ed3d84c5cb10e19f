#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include "history/HistoryLoader.h"
#include "history/TranscriptionResult.h"
#include "dictation/TranscriptionState.h"
#include "platform/WindowFocus.h"

class Permissions;

namespace platform {
class Clock;
class Ticker;
class SystemSounds;
class UserDefaults;
} // namespace platform

class AIService;
class AudioDeviceService;
class AudioRecorder;
class HotkeyService;
class NotificationService;
class PasteboardService;
class SaveFailureNotice;
class StatisticsService;
class TextProcessor;
class UserSettings;
class WhisperService;

// Runs one dictation at a time: recorder, speech model, text clean-up, delivery, history.
// All state lives on the main thread; every asynchronous step reads the state afresh.
class TranscriptionViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TranscriptionState state READ state NOTIFY stateChanged)
    Q_PROPERTY(
        QString currentTranscription READ currentTranscription NOTIFY currentTranscriptionChanged)
    Q_PROPERTY(QList<TranscriptionResult> transcriptionHistory READ transcriptionHistory WRITE
            setTranscriptionHistory NOTIFY transcriptionHistoryChanged)
    Q_PROPERTY(float audioLevel READ audioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(double recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)
    Q_PROPERTY(bool isModelLoading READ isModelLoading NOTIFY isModelLoadingChanged)
    Q_PROPERTY(
        double modelLoadingProgress READ modelLoadingProgress NOTIFY modelLoadingProgressChanged)
    Q_PROPERTY(QString modelLoadingStatusMessage READ modelLoadingStatusMessage NOTIFY
            modelLoadingStatusMessageChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY isReadyChanged)
public:
    static inline const QString historyKey = QStringLiteral("transcriptionHistory");
    static constexpr int maxHistoryCount = 100;

    // Everything the view model works with; tests pass services built on fake backends.
    struct Services
    {
        UserSettings& settings;
        WhisperService& whisperService;
        HotkeyService& hotkeyService;
        PasteboardService& pasteboardService;
        AudioDeviceService& audioDeviceService;
        NotificationService& notificationService;
        SaveFailureNotice& saveFailureNotice;
        AIService& aiService;
        TextProcessor& textProcessor;
        StatisticsService& statisticsService;
        Permissions& permissions;
        platform::UserDefaults& store;
        platform::Clock& clock;
        platform::SystemSounds& sounds;
        std::unique_ptr<AudioRecorder> recorder;
    };

    explicit TranscriptionViewModel(Services services, QObject* parent = nullptr);
    ~TranscriptionViewModel() override;

    TranscriptionState state() const { return m_state; }
    QString currentTranscription() const { return m_currentTranscription; }
    const QList<TranscriptionResult>& transcriptionHistory() const { return m_history; }
    void setTranscriptionHistory(const QList<TranscriptionResult>& history);
    float audioLevel() const { return m_audioLevel; }
    double recordingDuration() const { return m_recordingDuration; }
    bool isModelLoading() const { return m_isModelLoading; }
    double modelLoadingProgress() const { return m_modelLoadingProgress; }
    QString modelLoadingStatusMessage() const { return m_modelLoadingStatusMessage; }
    // A model is loaded: it takes dictations, also while another one loads to replace it.
    bool isReady() const;
    // The variant the running load brings in; none while no load runs.
    std::optional<WhisperModelVariant> loadingModel() const;
    // The running load fetches its model first (false while it reads one from disk).
    bool isFetchingModel() const;

    AudioRecorder& audioRecorder() { return *m_recorder; }
    WhisperService& whisperService() { return m_whisper; }
    HotkeyService& hotkeyService() { return m_hotkeys; }
    PasteboardService& pasteboardService() { return m_pasteboard; }
    AudioDeviceService& audioDeviceService() { return m_devices; }

    void startModelLoad();
    void retryModelLoad();
    void cancelModelLoad();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording();
    QCoro::Task<> toggleRecording();
    void cancelRecording();

    // Starts reading the stored history off the main thread; transcriptionHistoryChanged
    // follows when it has arrived.
    void loadHistory();
    // Arrived, and a longer record's copy aside made or failed: saves go ahead or are held.
    bool isHistoryLoaded() const { return m_historyLoaded && !m_historyCopyPending; }
    // Arrived in the list, what the views wait for.
    bool hasHistoryArrived() const { return m_historyLoaded; }
    // What the user deletes applies to the history that is kept: asked for while it loads, it
    // is applied to what arrives, and saved once it has.
    void deleteFromHistory(const QUuid& id);
    // Empties the history; nothing is stored for it (no empty list) unless dictations follow.
    void clearHistory();
    // False when the history could not be written (or has not arrived yet); the stored one is
    // then unchanged.
    bool saveHistory();
    // Encodes and writes the history on the store's writer thread; a failure is reported
    // through the store's writeFailed, like every other save.
    void saveHistoryLater();
    // At quit, after the event loop: takes the history workers' last answers, gives a held
    // history with unsaved changes one more try at its copy, and waits for the writes.
    void finishBeforeQuit();

signals:
    void stateChanged(const TranscriptionState& state);
    void currentTranscriptionChanged();
    void transcriptionHistoryChanged();
    void audioLevelChanged(float level);
    void recordingDurationChanged(double seconds);
    void isModelLoadingChanged(bool loading);
    void modelLoadingProgressChanged(double progress);
    void modelLoadingStatusMessageChanged();
    void isReadyChanged();

private:
    QCoro::Task<> loadModelTask();
    void modelLoadStarted(WhisperModelVariant variant);
    void modelLoadFinished(const std::optional<TranscriptionError>& error);
    // Ends the start on its way, if any: a stop or a release the user meant for it.
    bool endStartOnItsWay();
    QCoro::Task<> transcribe(QList<float> samples, std::optional<QUrl> audioFile,
        std::optional<platform::WindowInfo> pasteTarget);
    QCoro::Task<> deliverText(
        TranscriptionResult result, std::optional<platform::WindowInfo> pasteTarget);
    QCoro::Task<> returnToIdleAfterError();
    void notifyModelNotReady();
    void addToHistory(const TranscriptionResult& result);
    void historyLoaded(const HistoryLoader::Result& loaded);
    void historyHeld(const QString& reason, bool canRetry);
    void historyKeptAside(const QString& path, const QString& failure);
    // Stores the history as it is now, once nothing holds it back.
    void storeWaitingHistory();
    // The user's clear on disk: the record and its copies aside, once no copy is being made.
    bool removeStoredHistory();
    void debugLog(const QString& message);
    void setState(const TranscriptionState& state);
    void setCurrentTranscription(const QString& text);
    void setIsModelLoading(bool loading);
    void setModelLoadingProgress(double progress);
    void setModelLoadingStatusMessage(const QString& message);
    bool isModelLoaded() const;

    UserSettings& m_settings;
    WhisperService& m_whisper;
    HotkeyService& m_hotkeys;
    PasteboardService& m_pasteboard;
    AudioDeviceService& m_devices;
    NotificationService& m_notifications;
    SaveFailureNotice& m_saveFailures;
    AIService& m_ai;
    TextProcessor& m_textProcessor;
    StatisticsService& m_statistics;
    Permissions& m_permissions;
    platform::UserDefaults& m_store;
    platform::Clock& m_clock;
    platform::SystemSounds& m_sounds;
    std::unique_ptr<AudioRecorder> m_recorder;

    TranscriptionState m_state;
    QString m_currentTranscription;
    QList<TranscriptionResult> m_history;
    // Until the stored history has arrived nothing is saved over it; a save asked for meanwhile
    // waits for it.
    std::unique_ptr<HistoryLoader> m_historyLoader;
    bool m_historyLoaded = false;
    bool m_historySaveWaiting = false;
    // A longer record is being copied aside: nothing is stored over it before that ends.
    bool m_historyCopyPending = false;
    // The user cleared the history: the stored record and its copies aside go before anything
    // is stored again (no empty list is written).
    bool m_clearStoredHistory = false;
    // The user's changes (dictations, deletes, a clear) not yet handed to the store.
    bool m_unsavedChanges = false;
    // The user cleared the history before it arrived. (A deletion meanwhile needs nothing
    // kept: the views list only dictations made since start-up, which the record cannot hold.)
    bool m_clearedWhileLoading = false;
    // While the stored history is held, its copy is tried again now and then.
    std::unique_ptr<platform::Ticker> m_heldRetry;
    // No sound yet: the recorder's kNoSoundLevel (0 dBFS would be full scale).
    float m_audioLevel = -160.0f;
    double m_recordingDuration = 0;
    bool m_isModelLoading = false;
    // What the running load was asked to bring in, before the speech service names it.
    std::optional<WhisperModelVariant> m_requestedModel;
    double m_modelLoadingProgress = 0;
    QString m_modelLoadingStatusMessage;
    // Counts started recordings, so that an overtaken pipeline never writes the state.
    quint64 m_generation = 0;
    // The dictation the user cancelled: its pipeline still runs, but it delivers nothing.
    std::optional<quint64> m_cancelledGeneration;
    // The start between its checks and the running recorder (0: none); a second start that
    // comes meanwhile is ignored, a stop or a cancel ends it.
    quint64 m_startInProgress = 0;
    quint64 m_startSerial = 0;
    // The window the recording dictation pastes into, taken at its start; its stop hands it
    // to the paste, so that no later dictation's start or paste can change it.
    std::optional<platform::WindowInfo> m_pasteTarget;
};
