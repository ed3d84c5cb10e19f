/*
 * Declares the settings object: one Qt property per setting with a getter, a saving setter and a
 * change signal, plus the flags that track the Claude API key in the secret store. Values live in
 * member fields with in-class defaults; load fills them from the stored record through assign,
 * which notifies without saving, while the public setters notify and save. Static constants tie
 * the record and the secret to fixed entries.
 */
#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "settings/SettingsEnums.h"

struct SettingsData;

namespace platform {
class SecretStore;
class UserDefaults;
} // namespace platform

// The one settings object: 35 observable settings, each saved at once on every assignment.
// The Claude API key lives in the desktop secret store, never in the settings record.
class UserSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(WhisperModelVariant selectedModel READ selectedModel WRITE setSelectedModel NOTIFY
            selectedModelChanged)
    Q_PROPERTY(bool autoDownloadModel READ autoDownloadModel WRITE setAutoDownloadModel NOTIFY
            autoDownloadModelChanged)
    Q_PROPERTY(RecordingMode recordingMode READ recordingMode WRITE setRecordingMode NOTIFY
            recordingModeChanged)
    Q_PROPERTY(RecordingWindowStyle recordingWindowStyle READ recordingWindowStyle WRITE
            setRecordingWindowStyle NOTIFY recordingWindowStyleChanged)
    Q_PROPERTY(bool silenceDetection READ silenceDetection WRITE setSilenceDetection NOTIFY
            silenceDetectionChanged)
    Q_PROPERTY(double silenceThreshold READ silenceThreshold WRITE setSilenceThreshold NOTIFY
            silenceThresholdChanged)
    Q_PROPERTY(double silenceDuration READ silenceDuration WRITE setSilenceDuration NOTIFY
            silenceDurationChanged)
    Q_PROPERTY(double minRecordingDuration READ minRecordingDuration WRITE setMinRecordingDuration
            NOTIFY minRecordingDurationChanged)
    Q_PROPERTY(double maxRecordingDuration READ maxRecordingDuration WRITE setMaxRecordingDuration
            NOTIFY maxRecordingDurationChanged)
    Q_PROPERTY(bool autoPasteEnabled READ autoPasteEnabled WRITE setAutoPasteEnabled NOTIFY
            autoPasteEnabledChanged)
    Q_PROPERTY(bool autoCopyToClipboard READ autoCopyToClipboard WRITE setAutoCopyToClipboard NOTIFY
            autoCopyToClipboardChanged)
    Q_PROPERTY(bool addTrailingSpace READ addTrailingSpace WRITE setAddTrailingSpace NOTIFY
            addTrailingSpaceChanged)
    Q_PROPERTY(bool playCompletionSound READ playCompletionSound WRITE setPlayCompletionSound NOTIFY
            playCompletionSoundChanged)
    Q_PROPERTY(bool enableSoundEffects READ enableSoundEffects WRITE setEnableSoundEffects NOTIFY
            enableSoundEffectsChanged)
    Q_PROPERTY(double soundEffectsVolume READ soundEffectsVolume WRITE setSoundEffectsVolume NOTIFY
            soundEffectsVolumeChanged)
    Q_PROPERTY(bool autoIncreaseMicVolume READ autoIncreaseMicVolume WRITE setAutoIncreaseMicVolume
            NOTIFY autoIncreaseMicVolumeChanged)
    Q_PROPERTY(TranscriptionLanguage transcriptionLanguage READ transcriptionLanguage WRITE
            setTranscriptionLanguage NOTIFY transcriptionLanguageChanged)
    Q_PROPERTY(bool translateToEnglish READ translateToEnglish WRITE setTranslateToEnglish NOTIFY
            translateToEnglishChanged)
    Q_PROPERTY(bool showFloatingWindow READ showFloatingWindow WRITE setShowFloatingWindow NOTIFY
            showFloatingWindowChanged)
    Q_PROPERTY(bool showProcessingStats READ showProcessingStats WRITE setShowProcessingStats NOTIFY
            showProcessingStatsChanged)
    Q_PROPERTY(bool useGPUAcceleration READ useGPUAcceleration WRITE setUseGPUAcceleration NOTIFY
            useGPUAccelerationChanged)
    Q_PROPERTY(bool streamingTranscription READ streamingTranscription WRITE
            setStreamingTranscription NOTIFY streamingTranscriptionChanged)
    Q_PROPERTY(
        bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool showInDock READ showInDock WRITE setShowInDock NOTIFY showInDockChanged)
    Q_PROPERTY(std::optional<QString> selectedInputDeviceID READ selectedInputDeviceID WRITE
            setSelectedInputDeviceID NOTIFY selectedInputDeviceIDChanged)
    Q_PROPERTY(WritingStyle writingStyle READ writingStyle WRITE setWritingStyle NOTIFY
            writingStyleChanged)
    Q_PROPERTY(bool autoPunctuation READ autoPunctuation WRITE setAutoPunctuation NOTIFY
            autoPunctuationChanged)
    Q_PROPERTY(bool autoCapitalization READ autoCapitalization WRITE setAutoCapitalization NOTIFY
            autoCapitalizationChanged)
    Q_PROPERTY(bool removeFillersWords READ removeFillersWords WRITE setRemoveFillersWords NOTIFY
            removeFillersWordsChanged)
    Q_PROPERTY(bool enableGrammarCorrection READ enableGrammarCorrection WRITE
            setEnableGrammarCorrection NOTIFY enableGrammarCorrectionChanged)
    Q_PROPERTY(bool capitalizeSentences READ capitalizeSentences WRITE setCapitalizeSentences NOTIFY
            capitalizeSentencesChanged)
    Q_PROPERTY(bool enableAITextImprovement READ enableAITextImprovement WRITE
            setEnableAITextImprovement NOTIFY enableAITextImprovementChanged)
    Q_PROPERTY(AIProvider aiProvider READ aiProvider WRITE setAiProvider NOTIFY aiProviderChanged)
    Q_PROPERTY(
        OllamaModel ollamaModel READ ollamaModel WRITE setOllamaModel NOTIFY ollamaModelChanged)
    Q_PROPERTY(std::optional<QString> claudeAPIKey READ claudeAPIKey WRITE setClaudeAPIKey NOTIFY
            claudeAPIKeyChanged)
public:
    // Entry in the defaults store that holds the whole settings record; save, saveLater and load
    // all use it.
    static inline const QString storageKey = QStringLiteral("userSettings");
    // Name under which the key is written, read and removed in the secret store.
    static inline const QString claudeAPIKeySecretName = QStringLiteral("claudeAPIKey");
    // Set while the secret store holds a key: a start reads the secret store only then (or
    // when the AI clean-up needs the key), since merely asking may make the desktop offer to
    // create a wallet.
    static inline const QString apiKeyInSecretStoreKey = QStringLiteral("claudeAPIKeyStored");

    // Both stores are held by reference and must outlive the object; the constructor loads the
    // record and may start a secret-store read.
    UserSettings(
        platform::UserDefaults& store, platform::SecretStore& secrets, QObject* parent = nullptr);
    // Process-wide instance on the standard defaults store and the system secret store.
    static UserSettings& shared();

    // Getters return the in-memory values; none reads the store.
    WhisperModelVariant selectedModel() const { return m_selectedModel; }
    bool autoDownloadModel() const { return m_autoDownloadModel; }
    RecordingMode recordingMode() const { return m_recordingMode; }
    RecordingWindowStyle recordingWindowStyle() const { return m_recordingWindowStyle; }
    bool silenceDetection() const { return m_silenceDetection; }
    double silenceThreshold() const { return m_silenceThreshold; }
    double silenceDuration() const { return m_silenceDuration; }
    double minRecordingDuration() const { return m_minRecordingDuration; }
    double maxRecordingDuration() const { return m_maxRecordingDuration; }
    bool autoPasteEnabled() const { return m_autoPasteEnabled; }
    bool autoCopyToClipboard() const { return m_autoCopyToClipboard; }
    bool addTrailingSpace() const { return m_addTrailingSpace; }
    bool playCompletionSound() const { return m_playCompletionSound; }
    bool enableSoundEffects() const { return m_enableSoundEffects; }
    double soundEffectsVolume() const { return m_soundEffectsVolume; }
    bool autoIncreaseMicVolume() const { return m_autoIncreaseMicVolume; }
    TranscriptionLanguage transcriptionLanguage() const { return m_transcriptionLanguage; }
    bool translateToEnglish() const { return m_translateToEnglish; }
    bool showFloatingWindow() const { return m_showFloatingWindow; }
    bool showProcessingStats() const { return m_showProcessingStats; }
    bool useGPUAcceleration() const { return m_useGPUAcceleration; }
    bool streamingTranscription() const { return m_streamingTranscription; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    bool showInDock() const { return m_showInDock; }
    std::optional<QString> selectedInputDeviceID() const { return m_selectedInputDeviceID; }
    WritingStyle writingStyle() const { return m_writingStyle; }
    bool autoPunctuation() const { return m_autoPunctuation; }
    bool autoCapitalization() const { return m_autoCapitalization; }
    bool removeFillersWords() const { return m_removeFillersWords; }
    bool enableGrammarCorrection() const { return m_enableGrammarCorrection; }
    bool capitalizeSentences() const { return m_capitalizeSentences; }
    bool enableAITextImprovement() const { return m_enableAITextImprovement; }
    AIProvider aiProvider() const { return m_aiProvider; }
    OllamaModel ollamaModel() const { return m_ollamaModel; }
    // Can be empty before the lazy secret read has answered; check secretsLoaded first.
    std::optional<QString> claudeAPIKey() const { return m_claudeAPIKey; }

    // Saves at once, but the record names storedModel, so an override set beforehand keeps the
    // saved model unchanged.
    void setSelectedModel(WhisperModelVariant value);
    // While set, the stored record names this model in place of `selectedModel`: a choice
    // that has not loaded yet must not replace the model the next start loads.
    void setStoredModelOverride(std::optional<WhisperModelVariant> model);
    // The override when one is set, else selectedModel; this is the model record() writes.
    WhisperModelVariant storedModel() const
    {
        return m_storedModelOverride.value_or(m_selectedModel);
    }
    // Each setter below signals and queues a save; setEnableAITextImprovement and setAiProvider
    // also check again whether the API key must be read.
    void setAutoDownloadModel(bool value);
    void setRecordingMode(RecordingMode value);
    void setRecordingWindowStyle(RecordingWindowStyle value);
    void setSilenceDetection(bool value);
    void setSilenceThreshold(double value);
    void setSilenceDuration(double value);
    void setMinRecordingDuration(double value);
    void setMaxRecordingDuration(double value);
    void setAutoPasteEnabled(bool value);
    void setAutoCopyToClipboard(bool value);
    void setAddTrailingSpace(bool value);
    void setPlayCompletionSound(bool value);
    void setEnableSoundEffects(bool value);
    void setSoundEffectsVolume(double value);
    void setAutoIncreaseMicVolume(bool value);
    void setTranscriptionLanguage(TranscriptionLanguage value);
    void setTranslateToEnglish(bool value);
    void setShowFloatingWindow(bool value);
    void setShowProcessingStats(bool value);
    void setUseGPUAcceleration(bool value);
    void setStreamingTranscription(bool value);
    void setLaunchAtLogin(bool value);
    void setShowInDock(bool value);
    void setSelectedInputDeviceID(const std::optional<QString>& value);
    void setWritingStyle(WritingStyle value);
    void setAutoPunctuation(bool value);
    void setAutoCapitalization(bool value);
    void setRemoveFillersWords(bool value);
    void setEnableGrammarCorrection(bool value);
    void setCapitalizeSentences(bool value);
    void setEnableAITextImprovement(bool value);
    void setAiProvider(AIProvider value);
    void setOllamaModel(OllamaModel value);
    // Also writes or removes the key in the secret store and drops any legacy key from the record.
    void setClaudeAPIKey(const std::optional<QString>& value);

    // False when the record could not be written; the stored one is then unchanged.
    bool save();
    // Saves on the store's writer thread, as every assignment does: in order, a failure
    // reaching the save-failure notice.
    void saveLater();
    // The record of the current values.
    SettingsData record() const;
    // Applies the stored record; writes nothing.
    void load();
    // Restores the in-class defaults through the setters, so every change signals and saves, and
    // clears the API key, removing it from the secret store when one is known or marked.
    void resetToDefaults();

    // True once the secret store has answered the first read of the API key.
    bool secretsLoaded() const { return m_secretsLoaded; }
    // True while the key in use could not be put in the secret store (none is running): it
    // is kept for this session only.
    bool apiKeySessionOnly() const { return m_apiKeySessionOnly; }

signals:
    // Fires before any setting changes.
    void objectWillChange();
    // Fires on every assignment to selectedModel, including equal ones.
    void selectedModelChanged(WhisperModelVariant value);
    // The model the next start loads: the one in use while a new choice has not loaded.
    void storedModelChanged(WhisperModelVariant value);
    // Each change signal carries the new value and follows objectWillChange; load's assign emits
    // them too.
    void autoDownloadModelChanged(bool value);
    void recordingModeChanged(RecordingMode value);
    void recordingWindowStyleChanged(RecordingWindowStyle value);
    void silenceDetectionChanged(bool value);
    void silenceThresholdChanged(double value);
    void silenceDurationChanged(double value);
    void minRecordingDurationChanged(double value);
    void maxRecordingDurationChanged(double value);
    void autoPasteEnabledChanged(bool value);
    void autoCopyToClipboardChanged(bool value);
    void addTrailingSpaceChanged(bool value);
    void playCompletionSoundChanged(bool value);
    void enableSoundEffectsChanged(bool value);
    void soundEffectsVolumeChanged(double value);
    void autoIncreaseMicVolumeChanged(bool value);
    void transcriptionLanguageChanged(TranscriptionLanguage value);
    void translateToEnglishChanged(bool value);
    void showFloatingWindowChanged(bool value);
    void showProcessingStatsChanged(bool value);
    void useGPUAccelerationChanged(bool value);
    void streamingTranscriptionChanged(bool value);
    void launchAtLoginChanged(bool value);
    void showInDockChanged(bool value);
    void selectedInputDeviceIDChanged(const std::optional<QString>& value);
    void writingStyleChanged(WritingStyle value);
    void autoPunctuationChanged(bool value);
    void autoCapitalizationChanged(bool value);
    void removeFillersWordsChanged(bool value);
    void enableGrammarCorrectionChanged(bool value);
    void capitalizeSentencesChanged(bool value);
    void enableAITextImprovementChanged(bool value);
    void aiProviderChanged(AIProvider value);
    void ollamaModelChanged(OllamaModel value);
    // Also fires when the secret-store read supplies the key, not only on assignment.
    void claudeAPIKeyChanged(const std::optional<QString>& value);
    // Fires when the lazy read answers; when no read starts, secretsLoaded is true from
    // construction and this does not fire.
    void secretsLoadedChanged();
    // Fires only when apiKeySessionOnly actually flips.
    void apiKeySessionOnlyChanged();

private:
    // Writes or removes the key in the secret store; hadKey says whether a key existed before the
    // assignment.
    void storeAPIKey(bool hadKey);
    // Starts the single secret read when the key is needed or marked as stored.
    void readAPIKeyIfNeeded();
    // Keeps the stored mark in the defaults store in step with the secret store.
    void noteAPIKeyStored(bool stored);
    void setAPIKeySessionOnly(bool value);
    // Reads the key through a callback; an assignment made meanwhile wins.
    void loadAPIKeyFromSecrets();
    // Moves a cleartext key from an older record into the secret store.
    void moveLegacyAPIKey();
    // Sets a member from the stored record: notifies like a setter, but saves nothing.
    template <typename T, typename... Args>
    void assign(T& member, const T& value, void (UserSettings::*changed)(Args...))
    {
        // Same signal order as the setters but without saveLater, so load never writes the record
        // it is reading.
        emit objectWillChange();
        member = value;
        // Emits through a member-function pointer; the member converts to the signal's parameter
        // type.
        emit(this->*changed)(member);
    }

    // Not owned; holds the settings record and the stored mark.
    platform::UserDefaults& m_store;
    // Not owned; holds the API key.
    platform::SecretStore& m_secrets;
    // Starts false; set by the constructor when no read starts, or by the read's answer.
    bool m_secretsLoaded = false;
    bool m_apiKeySessionOnly = false;
    // Set by any assignment of the key and by a legacy key found in load; once set, a secret-store
    // answer is ignored.
    bool m_apiKeyAssigned = false;
    // Set once the single secret read has started; never cleared.
    bool m_secretsRequested = false;
    // A key found in an older record, kept in the record until the secret store has it.
    std::optional<QString> m_legacyAPIKey;
    // These defaults must match resetToDefaults.
    WhisperModelVariant m_selectedModel = WhisperModelVariant::base;
    // Empty unless a caller sets one; record() writes it in place of m_selectedModel.
    std::optional<WhisperModelVariant> m_storedModelOverride;
    bool m_autoDownloadModel = true;
    RecordingMode m_recordingMode = RecordingMode::toggle;
    RecordingWindowStyle m_recordingWindowStyle = RecordingWindowStyle::mini;
    bool m_silenceDetection = false;
    double m_silenceThreshold = -40.0;
    double m_silenceDuration = 2.0;
    double m_minRecordingDuration = 0.5;
    double m_maxRecordingDuration = 300.0;
    bool m_autoPasteEnabled = true;
    bool m_autoCopyToClipboard = true;
    bool m_addTrailingSpace = true;
    bool m_playCompletionSound = true;
    bool m_enableSoundEffects = true;
    double m_soundEffectsVolume = 0.7;
    bool m_autoIncreaseMicVolume = false;
    TranscriptionLanguage m_transcriptionLanguage = TranscriptionLanguage::english;
    bool m_translateToEnglish = false;
    bool m_showFloatingWindow = true;
    bool m_showProcessingStats = false;
    bool m_useGPUAcceleration = true;
    bool m_streamingTranscription = false;
    bool m_launchAtLogin = false;
    bool m_showInDock = true;
    std::optional<QString> m_selectedInputDeviceID = std::nullopt;
    WritingStyle m_writingStyle = WritingStyle::clean;
    bool m_autoPunctuation = true;
    bool m_autoCapitalization = true;
    bool m_removeFillersWords = true;
    bool m_enableGrammarCorrection = false;
    bool m_capitalizeSentences = true;
    // These three AI fields share their defaults with the fallbacks load uses for records that
    // lack them.
    bool m_enableAITextImprovement = false;
    AIProvider m_aiProvider = AIProvider::ollama;
    OllamaModel m_ollamaModel = OllamaModel::qwen25_3b;
    // Held in memory only; record() writes m_legacyAPIKey, never this.
    std::optional<QString> m_claudeAPIKey = std::nullopt;
};
