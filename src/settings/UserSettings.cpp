/*
 * Holds every user setting in memory, fills it from one JSON record in the defaults store at
 * construction, and queues a fresh snapshot of that record after each setter. The Claude API key
 * takes a separate path through the secret store: it is read lazily, only when needed or marked as
 * stored, written or removed on each assignment, and moved out of older records that held it in
 * the clear. Flags for assigned, requested and legacy keys order the asynchronous secret-store
 * answers against user assignments, so a late answer does not replace a newer key. Secret-store
 * callbacks check a QPointer before touching the object.
 */
#include "settings/UserSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "settings/SettingsData.h"
#include "platform/Log.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

UserSettings::UserSettings(
    platform::UserDefaults& store, platform::SecretStore& secrets, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_secrets(secrets)
{
    // load must run first: the read decision depends on the loaded AI flags, and a legacy key
    // found by load sets m_apiKeyAssigned, which suppresses the read.
    load();
    readAPIKeyIfNeeded();
    // With no read started nothing will answer, so secretsLoaded becomes true at once instead of
    // staying false.
    if (!m_secretsRequested) m_secretsLoaded = true;
}

void UserSettings::readAPIKeyIfNeeded()
{
    // Reads at most once per object, and not after an assignment, whose key would win over the
    // stored one anyway.
    if (m_secretsRequested || m_apiKeyAssigned) return;
    // A key stored by a build that kept no mark is read once the clean-up with Claude is on.
    const bool needed = m_enableAITextImprovement && m_aiProvider == AIProvider::claude;
    // Example: clean-up enabled with provider ollama and no stored mark returns here; a later
    // setAiProvider(AIProvider::claude) calls back in and starts the read.
    if (!needed && !m_store.boolean(apiKeyInSecretStoreKey).value_or(false)) return;
    // Set before the read starts, so later setter calls do not start a second read while this one
    // is pending.
    m_secretsRequested = true;
    loadAPIKeyFromSecrets();
}

void UserSettings::noteAPIKeyStored(bool stored)
{
    // Removing the entry rather than storing false reads the same through value_or(false) and
    // leaves no stale entry behind.
    if (stored)
        m_store.setBool(apiKeyInSecretStoreKey, true);
    else
        m_store.remove(apiKeyInSecretStoreKey);
}

UserSettings& UserSettings::shared()
{
    // Built on the first call and not deleted here, so it lives for the rest of the process; C++
    // runs this initializer only once, even with concurrent first calls.
    static UserSettings* settings
        = new UserSettings(platform::UserDefaults::standard(), platform::SecretStore::system());
    return *settings;
}

SettingsData UserSettings::record() const
{
    SettingsData data;
    // storedModel rather than selectedModel, so while an override is set the record keeps naming
    // the model the next start loads.
    data.selectedModel = storedModel();
    data.autoDownloadModel = m_autoDownloadModel;
    data.recordingMode = m_recordingMode;
    data.recordingWindowStyle = m_recordingWindowStyle;
    data.silenceDetection = m_silenceDetection;
    data.silenceThreshold = m_silenceThreshold;
    data.silenceDuration = m_silenceDuration;
    data.minRecordingDuration = m_minRecordingDuration;
    data.maxRecordingDuration = m_maxRecordingDuration;
    data.autoPasteEnabled = m_autoPasteEnabled;
    data.autoCopyToClipboard = m_autoCopyToClipboard;
    data.addTrailingSpace = m_addTrailingSpace;
    data.playCompletionSound = m_playCompletionSound;
    data.enableSoundEffects = m_enableSoundEffects;
    data.soundEffectsVolume = m_soundEffectsVolume;
    data.autoIncreaseMicVolume = m_autoIncreaseMicVolume;
    data.transcriptionLanguage = m_transcriptionLanguage;
    data.translateToEnglish = m_translateToEnglish;
    data.showFloatingWindow = m_showFloatingWindow;
    data.showProcessingStats = m_showProcessingStats;
    data.useGPUAcceleration = m_useGPUAcceleration;
    data.streamingTranscription = m_streamingTranscription;
    data.launchAtLogin = m_launchAtLogin;
    data.showInDock = m_showInDock;
    data.selectedInputDeviceID = m_selectedInputDeviceID;
    data.writingStyle = m_writingStyle;
    data.autoPunctuation = m_autoPunctuation;
    data.autoCapitalization = m_autoCapitalization;
    data.removeFillersWords = m_removeFillersWords;
    data.enableGrammarCorrection = m_enableGrammarCorrection;
    data.capitalizeSentences = m_capitalizeSentences;
    data.enableAITextImprovement = m_enableAITextImprovement;
    data.aiProvider = m_aiProvider;
    data.ollamaModel = m_ollamaModel;
    // The API key lives in the secret store; only a key from an older record stays here
    // until the secret store has taken it.
    data.claudeAPIKey = m_legacyAPIKey;
    return data;
}

bool UserSettings::save()
{
    // toJson gives nothing when serialisation fails; that case and a failed store write both
    // return false.
    const auto bytes = record().toJson();
    if (!bytes) return false;
    return m_store.setData(storageKey, *bytes);
}

void UserSettings::saveLater()
{
    // The lambda captures a copy of the record taken now, so later assignments do not change what
    // this save writes; serialisation happens later, inside the lambda.
    m_store.setJsonLater(storageKey, [data = record()]() -> std::optional<QJsonValue> {
        const auto bytes = data.toJson();
        if (!bytes) return std::nullopt;
        // The bytes from toJson are parsed back into an object because the store takes a
        // QJsonValue.
        return QJsonValue(QJsonDocument::fromJson(*bytes).object());
    });
}

void UserSettings::load()
{
    // The next assignment overwrites the record: an unreadable one is kept aside first.
    const auto data = m_store.loadData(storageKey, SettingsData::fromJson);
    // With no readable record every member keeps its in-class default and nothing is signalled.
    if (!data) return;
    assign(m_selectedModel, data->selectedModel, &UserSettings::selectedModelChanged);
    assign(m_autoDownloadModel, data->autoDownloadModel, &UserSettings::autoDownloadModelChanged);
    assign(m_recordingMode, data->recordingMode, &UserSettings::recordingModeChanged);
    assign(m_recordingWindowStyle, data->recordingWindowStyle,
        &UserSettings::recordingWindowStyleChanged);
    assign(m_silenceDetection, data->silenceDetection, &UserSettings::silenceDetectionChanged);
    assign(m_silenceThreshold, data->silenceThreshold, &UserSettings::silenceThresholdChanged);
    assign(m_silenceDuration, data->silenceDuration, &UserSettings::silenceDurationChanged);
    assign(m_minRecordingDuration, data->minRecordingDuration,
        &UserSettings::minRecordingDurationChanged);
    assign(m_maxRecordingDuration, data->maxRecordingDuration,
        &UserSettings::maxRecordingDurationChanged);
    assign(m_autoPasteEnabled, data->autoPasteEnabled, &UserSettings::autoPasteEnabledChanged);
    assign(m_autoCopyToClipboard, data->autoCopyToClipboard,
        &UserSettings::autoCopyToClipboardChanged);
    assign(m_addTrailingSpace, data->addTrailingSpace, &UserSettings::addTrailingSpaceChanged);
    assign(m_playCompletionSound, data->playCompletionSound,
        &UserSettings::playCompletionSoundChanged);
    assign(
        m_enableSoundEffects, data->enableSoundEffects, &UserSettings::enableSoundEffectsChanged);
    assign(
        m_soundEffectsVolume, data->soundEffectsVolume, &UserSettings::soundEffectsVolumeChanged);
    assign(m_autoIncreaseMicVolume, data->autoIncreaseMicVolume,
        &UserSettings::autoIncreaseMicVolumeChanged);
    assign(m_transcriptionLanguage, data->transcriptionLanguage,
        &UserSettings::transcriptionLanguageChanged);
    assign(
        m_translateToEnglish, data->translateToEnglish, &UserSettings::translateToEnglishChanged);
    assign(
        m_showFloatingWindow, data->showFloatingWindow, &UserSettings::showFloatingWindowChanged);
    assign(m_showProcessingStats, data->showProcessingStats,
        &UserSettings::showProcessingStatsChanged);
    assign(
        m_useGPUAcceleration, data->useGPUAcceleration, &UserSettings::useGPUAccelerationChanged);
    assign(m_streamingTranscription, data->streamingTranscription,
        &UserSettings::streamingTranscriptionChanged);
    assign(m_launchAtLogin, data->launchAtLogin, &UserSettings::launchAtLoginChanged);
    assign(m_showInDock, data->showInDock, &UserSettings::showInDockChanged);
    assign(m_selectedInputDeviceID, data->selectedInputDeviceID,
        &UserSettings::selectedInputDeviceIDChanged);
    assign(m_writingStyle, data->writingStyle, &UserSettings::writingStyleChanged);
    assign(m_autoPunctuation, data->autoPunctuation, &UserSettings::autoPunctuationChanged);
    assign(
        m_autoCapitalization, data->autoCapitalization, &UserSettings::autoCapitalizationChanged);
    assign(
        m_removeFillersWords, data->removeFillersWords, &UserSettings::removeFillersWordsChanged);
    assign(m_enableGrammarCorrection, data->enableGrammarCorrection,
        &UserSettings::enableGrammarCorrectionChanged);
    assign(m_capitalizeSentences, data->capitalizeSentences,
        &UserSettings::capitalizeSentencesChanged);
    // These three fields are optional in the record, so an older record without them gets the same
    // values as the member initialisers.
    assign(m_enableAITextImprovement, data->enableAITextImprovement.value_or(false),
        &UserSettings::enableAITextImprovementChanged);
    assign(m_aiProvider, data->aiProvider.value_or(AIProvider::ollama),
        &UserSettings::aiProviderChanged);
    assign(m_ollamaModel, data->ollamaModel.value_or(OllamaModel::qwen25_3b),
        &UserSettings::ollamaModelChanged);
    // An older record held the key in the clear: move it to the secret store. The record
    // keeps it until the secret store has it.
    if (data->claudeAPIKey) {
        // Kept so that record() still writes the key until the secret store confirms it has it.
        m_legacyAPIKey = data->claudeAPIKey;
        // Counts as an assignment: the lazy secret read is then skipped, and any answer from it
        // cannot replace this key.
        m_apiKeyAssigned = true;
        assign(m_claudeAPIKey, data->claudeAPIKey, &UserSettings::claudeAPIKeyChanged);
        // Runs after the members are set, so its callback compares against the key just placed in
        // m_legacyAPIKey.
        moveLegacyAPIKey();
    }
}

void UserSettings::resetToDefaults()
{
    // These values mirror the member initialisers in the header; change both together. Each setter
    // notifies and queues its own save, so a reset issues one save per setting.
    setSelectedModel(WhisperModelVariant::base);
    setAutoDownloadModel(true);
    setRecordingMode(RecordingMode::toggle);
    setRecordingWindowStyle(RecordingWindowStyle::mini);
    setSilenceDetection(false);
    setSilenceThreshold(-40.0);
    setSilenceDuration(2.0);
    setMinRecordingDuration(0.5);
    setMaxRecordingDuration(300.0);
    setAutoPasteEnabled(true);
    setAutoCopyToClipboard(true);
    setAddTrailingSpace(true);
    setPlayCompletionSound(true);
    setEnableSoundEffects(true);
    setSoundEffectsVolume(0.7);
    setAutoIncreaseMicVolume(false);
    setTranscriptionLanguage(TranscriptionLanguage::english);
    setTranslateToEnglish(false);
    setShowFloatingWindow(true);
    setShowProcessingStats(false);
    setUseGPUAcceleration(true);
    setStreamingTranscription(false);
    setLaunchAtLogin(false);
    setShowInDock(true);
    setSelectedInputDeviceID(std::nullopt);
    setWritingStyle(WritingStyle::clean);
    setAutoPunctuation(true);
    setAutoCapitalization(true);
    setRemoveFillersWords(true);
    setEnableGrammarCorrection(false);
    setCapitalizeSentences(true);
    setEnableAITextImprovement(false);
    setAiProvider(AIProvider::ollama);
    setOllamaModel(OllamaModel::qwen25_3b);
    // Clearing the key last leaves it empty even if the AI setters above started a secret read: a
    // synchronous answer is overwritten here, and a later one is ignored because this marks the
    // key as assigned.
    setClaudeAPIKey(std::nullopt);
}

void UserSettings::storeAPIKey(bool hadKey)
{
    QPointer<UserSettings> self(this);
    // An empty string counts as no key, so it removes the stored secret instead of writing an
    // empty one.
    const bool storing = m_claudeAPIKey && !m_claudeAPIKey->isEmpty();
    // With no key known and none marked as stored there is nothing to remove.
    if (!storing && !hadKey && !m_store.boolean(apiKeyInSecretStoreKey).value_or(false)) {
        // With no key at all, nothing is held for this session only.
        setAPIKeySessionOnly(false);
        return;
    }
    // A failure is logged even when the object is gone; state is updated only through self.
    const auto done = [self, storing](bool ok, const QString& error) {
        if (!ok)
            platform::logOut(QStringLiteral("[UserSettings] Secret store unavailable (%1): the "
                                            "Claude API key is kept for this session only")
                                 .arg(error));
        if (!self) return;
        // Example: a failed write of a new key turns session-only on; a failed removal leaves it
        // off, since no key is then held in memory only.
        self->setAPIKeySessionOnly(storing && !ok);
        // The mark changes only on success, so a failed removal keeps it set and the next start
        // still reads the secret store.
        if (ok) self->noteAPIKeyStored(storing);
    };
    if (storing)
        m_secrets.write(claudeAPIKeySecretName, *m_claudeAPIKey, done);
    else
        m_secrets.remove(claudeAPIKeySecretName, done);
}

void UserSettings::setAPIKeySessionOnly(bool value)
{
    // Notifies only on a real change.
    if (m_apiKeySessionOnly == value) return;
    m_apiKeySessionOnly = value;
    emit apiKeySessionOnlyChanged();
}

void UserSettings::moveLegacyAPIKey()
{
    QPointer<UserSettings> self(this);
    // Copied into the callback so it can tell whether the legacy key it sent is still the current
    // one.
    const QString key = *m_legacyAPIKey;
    m_secrets.write(claudeAPIKeySecretName, key, [self, key](bool ok, const QString& error) {
        if (!self) return;
        if (!ok) {
            platform::logOut(QStringLiteral("[UserSettings] Secret store unavailable (%1): the "
                                            "Claude API key stays in the settings record for now")
                                 .arg(error));
            // The legacy key stays, so the next save still writes it and the next load tries the
            // move again.
            return;
        }
        // An assignment made meanwhile has replaced the old key already.
        if (self->m_legacyAPIKey != key) return;
        // The mark is set, the legacy key dropped, then saveLater rewrites the record without it.
        self->noteAPIKeyStored(true);
        self->m_legacyAPIKey.reset();
        self->saveLater();
    });
}

void UserSettings::loadAPIKeyFromSecrets()
{
    QPointer<UserSettings> self(this);
    m_secrets.read(claudeAPIKeySecretName, [self](std::optional<QString> value, QString error) {
        if (!self) return;
        // A read error is only logged; the read still counts as finished below.
        if (!error.isEmpty())
            platform::logOut(
                QStringLiteral("[UserSettings] Secret store unavailable (%1)").arg(error));
        // An assignment made while the store answered wins over the stored key.
        if (!self->m_apiKeyAssigned && value && !value->isEmpty()) {
            emit self->objectWillChange();
            self->m_claudeAPIKey = value;
            emit self->claudeAPIKeyChanged(self->m_claudeAPIKey);
        }
        // Set on every answer, with or without a key, so secretsLoaded turns true even after a
        // failed or empty read.
        self->m_secretsLoaded = true;
        emit self->secretsLoadedChanged();
    });
}

void UserSettings::setSelectedModel(WhisperModelVariant value)
{
    // Every setter follows this order: objectWillChange, the write, the change signal with the new
    // value, then a queued save. None compares with the old value, so an equal assignment still
    // notifies and saves.
    emit objectWillChange();
    m_selectedModel = value;
    emit selectedModelChanged(m_selectedModel);
    saveLater();
}

void UserSettings::setStoredModelOverride(std::optional<WhisperModelVariant> model)
{
    // Compares the effective stored model before and after. Example: with selectedModel base and
    // no override, setting the override to base leaves storedModel at base, so nothing is saved or
    // signalled.
    const WhisperModelVariant stored = storedModel();
    m_storedModelOverride = model;
    if (storedModel() == stored) return;
    // Neither objectWillChange nor selectedModelChanged fires, since selectedModel itself is
    // unchanged.
    saveLater();
    emit storedModelChanged(storedModel());
}

void UserSettings::setAutoDownloadModel(bool value)
{
    emit objectWillChange();
    m_autoDownloadModel = value;
    emit autoDownloadModelChanged(m_autoDownloadModel);
    saveLater();
}

void UserSettings::setRecordingMode(RecordingMode value)
{
    emit objectWillChange();
    m_recordingMode = value;
    emit recordingModeChanged(m_recordingMode);
    saveLater();
}

void UserSettings::setRecordingWindowStyle(RecordingWindowStyle value)
{
    emit objectWillChange();
    m_recordingWindowStyle = value;
    emit recordingWindowStyleChanged(m_recordingWindowStyle);
    saveLater();
}

void UserSettings::setSilenceDetection(bool value)
{
    emit objectWillChange();
    m_silenceDetection = value;
    emit silenceDetectionChanged(m_silenceDetection);
    saveLater();
}

void UserSettings::setSilenceThreshold(double value)
{
    emit objectWillChange();
    m_silenceThreshold = value;
    emit silenceThresholdChanged(m_silenceThreshold);
    saveLater();
}

void UserSettings::setSilenceDuration(double value)
{
    emit objectWillChange();
    m_silenceDuration = value;
    emit silenceDurationChanged(m_silenceDuration);
    saveLater();
}

void UserSettings::setMinRecordingDuration(double value)
{
    emit objectWillChange();
    m_minRecordingDuration = value;
    emit minRecordingDurationChanged(m_minRecordingDuration);
    saveLater();
}

void UserSettings::setMaxRecordingDuration(double value)
{
    emit objectWillChange();
    m_maxRecordingDuration = value;
    emit maxRecordingDurationChanged(m_maxRecordingDuration);
    saveLater();
}

void UserSettings::setAutoPasteEnabled(bool value)
{
    emit objectWillChange();
    m_autoPasteEnabled = value;
    emit autoPasteEnabledChanged(m_autoPasteEnabled);
    saveLater();
}

void UserSettings::setAutoCopyToClipboard(bool value)
{
    emit objectWillChange();
    m_autoCopyToClipboard = value;
    emit autoCopyToClipboardChanged(m_autoCopyToClipboard);
    saveLater();
}

void UserSettings::setAddTrailingSpace(bool value)
{
    emit objectWillChange();
    m_addTrailingSpace = value;
    emit addTrailingSpaceChanged(m_addTrailingSpace);
    saveLater();
}

void UserSettings::setPlayCompletionSound(bool value)
{
    emit objectWillChange();
    m_playCompletionSound = value;
    emit playCompletionSoundChanged(m_playCompletionSound);
    saveLater();
}

void UserSettings::setEnableSoundEffects(bool value)
{
    emit objectWillChange();
    m_enableSoundEffects = value;
    emit enableSoundEffectsChanged(m_enableSoundEffects);
    saveLater();
}

void UserSettings::setSoundEffectsVolume(double value)
{
    emit objectWillChange();
    m_soundEffectsVolume = value;
    emit soundEffectsVolumeChanged(m_soundEffectsVolume);
    saveLater();
}

void UserSettings::setAutoIncreaseMicVolume(bool value)
{
    emit objectWillChange();
    m_autoIncreaseMicVolume = value;
    emit autoIncreaseMicVolumeChanged(m_autoIncreaseMicVolume);
    saveLater();
}

void UserSettings::setTranscriptionLanguage(TranscriptionLanguage value)
{
    emit objectWillChange();
    m_transcriptionLanguage = value;
    emit transcriptionLanguageChanged(m_transcriptionLanguage);
    saveLater();
}

void UserSettings::setTranslateToEnglish(bool value)
{
    emit objectWillChange();
    m_translateToEnglish = value;
    emit translateToEnglishChanged(m_translateToEnglish);
    saveLater();
}

void UserSettings::setShowFloatingWindow(bool value)
{
    emit objectWillChange();
    m_showFloatingWindow = value;
    emit showFloatingWindowChanged(m_showFloatingWindow);
    saveLater();
}

void UserSettings::setShowProcessingStats(bool value)
{
    emit objectWillChange();
    m_showProcessingStats = value;
    emit showProcessingStatsChanged(m_showProcessingStats);
    saveLater();
}

void UserSettings::setUseGPUAcceleration(bool value)
{
    emit objectWillChange();
    m_useGPUAcceleration = value;
    emit useGPUAccelerationChanged(m_useGPUAcceleration);
    saveLater();
}

void UserSettings::setStreamingTranscription(bool value)
{
    emit objectWillChange();
    m_streamingTranscription = value;
    emit streamingTranscriptionChanged(m_streamingTranscription);
    saveLater();
}

void UserSettings::setLaunchAtLogin(bool value)
{
    emit objectWillChange();
    m_launchAtLogin = value;
    emit launchAtLoginChanged(m_launchAtLogin);
    saveLater();
}

void UserSettings::setShowInDock(bool value)
{
    emit objectWillChange();
    m_showInDock = value;
    emit showInDockChanged(m_showInDock);
    saveLater();
}

void UserSettings::setSelectedInputDeviceID(const std::optional<QString>& value)
{
    emit objectWillChange();
    m_selectedInputDeviceID = value;
    emit selectedInputDeviceIDChanged(m_selectedInputDeviceID);
    saveLater();
}

void UserSettings::setWritingStyle(WritingStyle value)
{
    emit objectWillChange();
    m_writingStyle = value;
    emit writingStyleChanged(m_writingStyle);
    saveLater();
}

void UserSettings::setAutoPunctuation(bool value)
{
    emit objectWillChange();
    m_autoPunctuation = value;
    emit autoPunctuationChanged(m_autoPunctuation);
    saveLater();
}

void UserSettings::setAutoCapitalization(bool value)
{
    emit objectWillChange();
    m_autoCapitalization = value;
    emit autoCapitalizationChanged(m_autoCapitalization);
    saveLater();
}

void UserSettings::setRemoveFillersWords(bool value)
{
    emit objectWillChange();
    m_removeFillersWords = value;
    emit removeFillersWordsChanged(m_removeFillersWords);
    saveLater();
}

void UserSettings::setEnableGrammarCorrection(bool value)
{
    emit objectWillChange();
    m_enableGrammarCorrection = value;
    emit enableGrammarCorrectionChanged(m_enableGrammarCorrection);
    saveLater();
}

void UserSettings::setCapitalizeSentences(bool value)
{
    emit objectWillChange();
    m_capitalizeSentences = value;
    emit capitalizeSentencesChanged(m_capitalizeSentences);
    saveLater();
}

void UserSettings::setEnableAITextImprovement(bool value)
{
    emit objectWillChange();
    m_enableAITextImprovement = value;
    emit enableAITextImprovementChanged(m_enableAITextImprovement);
    saveLater();
    // Turning the clean-up on may make the key needed, so the lazy secret read is checked again.
    readAPIKeyIfNeeded();
}

void UserSettings::setAiProvider(AIProvider value)
{
    emit objectWillChange();
    m_aiProvider = value;
    emit aiProviderChanged(m_aiProvider);
    saveLater();
    // Switching to Claude may make the key needed, so the same check runs.
    readAPIKeyIfNeeded();
}

void UserSettings::setOllamaModel(OllamaModel value)
{
    emit objectWillChange();
    m_ollamaModel = value;
    emit ollamaModelChanged(m_ollamaModel);
    saveLater();
}

void UserSettings::setClaudeAPIKey(const std::optional<QString>& value)
{
    // Taken before the write: storeAPIKey uses it to decide whether a secret may need removing
    // when the new value is empty.
    const bool hadKey = m_claudeAPIKey.has_value();
    emit objectWillChange();
    m_claudeAPIKey = value;
    emit claudeAPIKeyChanged(m_claudeAPIKey);
    // From here on, neither a loaded nor a migrated key replaces this value.
    m_apiKeyAssigned = true;
    // The user's assignment decides the key from now on, also over one from an older record.
    m_legacyAPIKey.reset();
    // storeAPIKey runs before saveLater, and the save then writes a record that holds no legacy
    // key.
    storeAPIKey(hadKey);
    saveLater();
}
