#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include "platform/KeyCombination.h"
#include "settings/SettingsEnums.h"
#include "history/TranscriptionResult.h"
#include "dictation/TranscriptionState.h"

// What the shell reads of the dictation (the view model, its speech service and the chosen
// input device) and the operations it calls. The application wires the real view model;
// tests drive the tray, the menu and the overlay with a fake.
class DictationControl : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual TranscriptionState state() const = 0;
    virtual bool isModelLoading() const = 0;
    // 0 to 1 while a load runs.
    virtual double modelLoadingProgress() const = 0;
    // What the running load is doing; empty when nothing is said.
    virtual QString modelLoadingStatusMessage() const = 0;
    // A model is loaded and takes dictations, also while another loads to replace it.
    virtual bool isReady() const = 0;
    // The variant the running load brings in; none while no load runs. Changes come with
    // isModelLoadingChanged or speechServiceChanged.
    virtual std::optional<WhisperModelVariant> loadingModel() const = 0;
    // The running load fetches its model first; false while it reads one from disk.
    virtual bool isFetchingModel() const = 0;
    // The speech service holds a loaded recogniser.
    virtual bool isModelLoaded() const = 0;
    // The variant the speech service has loaded, if it names one.
    virtual std::optional<WhisperModelVariant> loadedModel() const = 0;
    // Why the last model load failed, also when the model before it stays in use; none after
    // a load that succeeded or that the user cancelled. Changes come with speechServiceChanged.
    virtual std::optional<TranscriptionError> modelLoadError() const = 0;
    virtual float audioLevel() const = 0;
    virtual double recordingDuration() const = 0;
    // The name of the input device in use; none when no device is selected.
    virtual std::optional<QString> selectedDeviceName() const = 0;
    // The main and the cancel shortcut as the user has set them, for the texts that say what
    // to press; none when the user cleared one.
    virtual std::optional<platform::KeyCombination> mainShortcut() const = 0;
    virtual std::optional<platform::KeyCombination> cancelShortcut() const = 0;
    // Newest first.
    virtual QList<TranscriptionResult> transcriptionHistory() const = 0;
    // The stored history is still being read: the list holds only what was dictated since.
    virtual bool isHistoryLoading() const = 0;
    // Apply to the history that is kept, also while it loads (applied to what arrives), and
    // save it.
    virtual void deleteFromHistory(const QUuid& id) = 0;
    virtual void clearHistory() = 0;

    virtual void startModelLoad() = 0;
    // Stops the running load; the progress and its text start afresh.
    virtual void cancelModelLoad() = 0;
    // From an error back to idle, then a load of the selected model.
    virtual void retryModelLoad() = 0;
    virtual QCoro::Task<> toggleRecording() = 0;
    virtual QCoro::Task<> stopRecording() = 0;
    virtual void cancelRecording() = 0;

signals:
    void stateChanged(const TranscriptionState& state);
    void isModelLoadingChanged(bool loading);
    void modelLoadingProgressChanged(double progress);
    void modelLoadingStatusMessageChanged();
    void transcriptionHistoryChanged();
    // The speech service announced a change of its published fields.
    void speechServiceChanged();
    void audioLevelChanged(float level);
    void recordingDurationChanged(double seconds);
    void selectedDeviceChanged();
    void mainShortcutChanged();
    void cancelShortcutChanged();
};
