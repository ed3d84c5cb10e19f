/*
 * Stands in for the dictation control with plain fields that the test sets through setters. Each
 * setter stores its value and emits the matching change signal, whether or not the value changed.
 * Commands from the interface are counted; the load commands and history commands also change the
 * fields they touch, while the recording commands only count. Several getters combine fields, so
 * the loading model and the fetching flag are visible only while loading.
 */
#pragma once

#include "dictation/DictationControl.h"

// A dictation the test sets by hand; operations are counted, never run.
class FakeDictationControl : public DictationControl
{
    Q_OBJECT
public:
    TranscriptionState state() const override { return m_state; }
    bool isModelLoading() const override { return m_loading; }
    double modelLoadingProgress() const override { return m_progress; }
    QString modelLoadingStatusMessage() const override { return m_statusMessage; }
    // isReady() and isModelLoaded() both read the same field, so setLoaded(true, …) makes both
    // true together.
    bool isReady() const override { return m_loadedPipeline; }
    std::optional<WhisperModelVariant> loadingModel() const override
    {
        // The variant set by setLoadingModel() reads as none after a cancel but is kept, so the
        // next setLoading(true) shows it again.
        return m_loading ? m_loadingModel : std::nullopt;
    }
    // Fetching reads true only while loading, even though m_fetching defaults to true.
    bool isFetchingModel() const override { return m_loading && m_fetching; }
    bool isModelLoaded() const override { return m_loadedPipeline; }
    std::optional<WhisperModelVariant> loadedModel() const override { return m_loadedModel; }
    std::optional<TranscriptionError> modelLoadError() const override { return m_loadError; }
    float audioLevel() const override { return m_audioLevel; }
    double recordingDuration() const override { return m_duration; }
    std::optional<QString> selectedDeviceName() const override { return m_deviceName; }
    std::optional<platform::KeyCombination> mainShortcut() const override { return m_shortcut; }
    std::optional<platform::KeyCombination> cancelShortcut() const override
    {
        return m_cancelShortcut;
    }
    QList<TranscriptionResult> transcriptionHistory() const override { return m_history; }
    bool isHistoryLoading() const override { return m_historyLoading; }
    void deleteFromHistory(const QUuid& id) override
    {
        // Every requested id is recorded, even one that is not in the history, and the signal
        // fires either way.
        deleted.append(id);
        // Removes every entry carrying that id, not only the first.
        m_history.removeIf([&](const TranscriptionResult& r) { return r.id == id; });
        emit transcriptionHistoryChanged();
    }
    void clearHistory() override
    {
        ++clearHistoryCalls;
        // Counted, then emptied; the history signal fires even when the list was already empty.
        m_history.clear();
        emit transcriptionHistoryChanged();
    }
    // What the view model's load and dictations do to the history.
    void setTranscriptionHistory(const QList<TranscriptionResult>& history)
    {
        m_history = history;
        emit transcriptionHistoryChanged();
    }
    void setHistoryLoading(bool loading)
    {
        m_historyLoading = loading;
        emit transcriptionHistoryChanged();
    }

    void startModelLoad() override
    {
        ++startModelLoadCalls;
        // A start while already loading is only counted, so isModelLoadingChanged does not fire a
        // second time.
        if (!m_loading) setLoading(true);
    }
    void cancelModelLoad() override
    {
        ++cancelModelLoadCalls;
        // Cancel emits loading false, progress 0 and an empty status even when nothing was
        // loading, because each setter emits unconditionally.
        setLoading(false);
        setProgress(0);
        setStatusMessage(QString());
    }
    void retryModelLoad() override
    {
        ++retryCalls;
        // An error state is reset to a default TranscriptionState before loading. Any other state
        // is kept.
        if (m_state.isError()) setState(TranscriptionState());
        // Goes through startModelLoad(), so one retry raises both retryCalls and
        // startModelLoadCalls by one.
        startModelLoad();
    }
    QCoro::Task<> toggleRecording() override
    {
        // Counts the call and ends with no other effect; the state is changed only through
        // setState().
        ++toggleCalls;
        co_return;
    }
    QCoro::Task<> stopRecording() override
    {
        ++stopCalls;
        co_return;
    }
    void cancelRecording() override { ++cancelCalls; }

    void setState(const TranscriptionState& state)
    {
        m_state = state;
        // Emits even when the state is unchanged, so a test can replay a state to provoke a
        // reaction.
        emit stateChanged(state);
    }
    void setLoading(bool loading)
    {
        m_loading = loading;
        emit isModelLoadingChanged(loading);
    }
    // What the running load brings in, and whether it downloads it first.
    void setLoadingModel(std::optional<WhisperModelVariant> model, bool fetching = true)
    {
        m_loadingModel = model;
        m_fetching = fetching;
        // setLoadingModel(), setLoadError() and setLoaded() all share speechServiceChanged.
        emit speechServiceChanged();
    }
    // The speech service's fields: a loaded recogniser and the variant it names.
    void setLoadError(std::optional<TranscriptionError> error)
    {
        m_loadError = std::move(error);
        emit speechServiceChanged();
    }
    void setLoaded(bool pipeline, std::optional<WhisperModelVariant> model)
    {
        m_loadedPipeline = pipeline;
        m_loadedModel = model;
        emit speechServiceChanged();
    }
    void setProgress(double progress)
    {
        m_progress = progress;
        emit modelLoadingProgressChanged(progress);
    }
    void setStatusMessage(const QString& message)
    {
        m_statusMessage = message;
        emit modelLoadingStatusMessageChanged();
    }
    void setAudioLevel(float level)
    {
        m_audioLevel = level;
        emit audioLevelChanged(level);
    }
    void setDuration(double seconds)
    {
        m_duration = seconds;
        emit recordingDurationChanged(seconds);
    }
    void setDeviceName(const std::optional<QString>& name)
    {
        m_deviceName = name;
        emit selectedDeviceChanged();
    }

    // None: the user cleared it.
    void setMainShortcut(const std::optional<platform::KeyCombination>& shortcut)
    {
        m_shortcut = shortcut;
        emit mainShortcutChanged();
    }
    void setCancelShortcut(const std::optional<platform::KeyCombination>& shortcut)
    {
        m_cancelShortcut = shortcut;
        emit cancelShortcutChanged();
    }

    // Call counters and the list of deleted ids are public, so tests read them directly.
    int startModelLoadCalls = 0;
    int retryCalls = 0;
    int cancelModelLoadCalls = 0;
    int toggleCalls = 0;
    int stopCalls = 0;
    int cancelCalls = 0;
    QList<QUuid> deleted;
    int clearHistoryCalls = 0;

private:
    TranscriptionState m_state;
    bool m_loading = false;
    double m_progress = 0;
    QString m_statusMessage;
    QList<TranscriptionResult> m_history;
    bool m_historyLoading = false;
    bool m_loadedPipeline = false;
    std::optional<WhisperModelVariant> m_loadedModel;
    std::optional<WhisperModelVariant> m_loadingModel;
    bool m_fetching = true;
    std::optional<TranscriptionError> m_loadError;
    float m_audioLevel = -160.0f;
    double m_duration = 0;
    std::optional<QString> m_deviceName;
    // The defaults: Ctrl+Shift+Space and Escape.
    std::optional<platform::KeyCombination> m_shortcut = platform::KeyCombination { 49,
        platform::KeyCombination::controlKey | platform::KeyCombination::shiftKey };
    std::optional<platform::KeyCombination> m_cancelShortcut = platform::KeyCombination { 53, 0 };
};
