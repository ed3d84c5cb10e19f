#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include "dictation/AudioRecorder.h"
#include "history/HistoryKeeper.h"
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
    static inline const QString& historyKey = HistoryKeeper::key;
    static constexpr int maxHistoryCount = HistoryKeeper::maxCount;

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
    const QList<TranscriptionResult>& transcriptionHistory() const
    {
        return m_historyKeeper.entries();
    }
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

    // The history's keeping is HistoryKeeper's; these hand the views' calls to it.
    void loadHistory() { m_historyKeeper.load(); }
    bool isHistoryLoaded() const { return m_historyKeeper.isLoaded(); }
    bool hasHistoryArrived() const { return m_historyKeeper.hasArrived(); }
    void deleteFromHistory(const QUuid& id) { m_historyKeeper.remove(id); }
    void clearHistory() { m_historyKeeper.clear(); }
    bool saveHistory() { return m_historyKeeper.save(); }
    void saveHistoryLater() { m_historyKeeper.saveLater(); }
    void finishBeforeQuit() { m_historyKeeper.finishBeforeQuit(); }
    HistoryKeeper& historyKeeper() { return m_historyKeeper; }
    // At quit, after the event loop: a recording still running is stopped and its audio saved.
    void keepRecordingBeforeQuit();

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
    void showLoadStarting(WhisperModelVariant variant);
    void modelLoadFinished(const std::optional<TranscriptionError>& error);
    // Ends the start on its way, if any: a stop or a release the user meant for it.
    bool endStartOnItsWay();
    // A stop because the recording's input went away tells the user so.
    QCoro::Task<> stopRecording(std::optional<AudioRecorder::InputLoss> lost);
    void tellInputLost(AudioRecorder::InputLoss loss, bool anythingRecorded);
    QCoro::Task<> transcribe(QList<float> samples, std::optional<QUrl> audioFile,
        std::optional<platform::WindowInfo> pasteTarget, QString recordingError);
    QCoro::Task<> deliverText(
        TranscriptionResult result, std::optional<platform::WindowInfo> pasteTarget);
    // A finished or failed dictation shows for `delay`, then the state returns to idle.
    void returnToIdleAfter(std::chrono::milliseconds delay);
    void notifyModelNotReady();
    void addToHistory(const TranscriptionResult& result) { m_historyKeeper.add(result); }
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
    HistoryKeeper m_historyKeeper;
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
    // Times the return to idle. A member, not a sleep in the dictation's coroutine: a quit
    // during the wait would leave that coroutine suspended, never resumed nor freed.
    std::unique_ptr<platform::Ticker> m_returnToIdle;
};
