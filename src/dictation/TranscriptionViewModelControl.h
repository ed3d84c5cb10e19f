/*
 * Declares the DictationControl that the real dictation view model stands behind. The control owns
 * the view model, but only refers to the device service, whose change signal and selected device
 * it reads. Every override is answered from the view model or from one of the services it exposes.
 */
#pragma once

#include "dictation/DictationControl.h"

class AudioDeviceService;
class TranscriptionViewModel;
class WhisperService;

// The shell's view of the real dictation view model, its speech service and the device
// service.
class TranscriptionViewModelControl : public DictationControl
{
    Q_OBJECT
public:
    // Takes ownership of the view model.
    TranscriptionViewModelControl(std::unique_ptr<TranscriptionViewModel> viewModel,
        AudioDeviceService& devices, QObject* parent = nullptr);
    // Defined in the source file, where TranscriptionViewModel is a complete type, as the
    // unique_ptr's deleter needs.
    ~TranscriptionViewModelControl() override;

    // Gives callers the owned view model for work the interface does not cover. The reference is
    // valid only while the control lives.
    TranscriptionViewModel& viewModel() const { return *m_viewModel; }

    TranscriptionState state() const override;
    bool isModelLoading() const override;
    double modelLoadingProgress() const override;
    QString modelLoadingStatusMessage() const override;
    bool isReady() const override;
    std::optional<WhisperModelVariant> loadingModel() const override;
    bool isFetchingModel() const override;
    bool isModelLoaded() const override;
    std::optional<WhisperModelVariant> loadedModel() const override;
    std::optional<TranscriptionError> modelLoadError() const override;
    float audioLevel() const override;
    double recordingDuration() const override;
    std::optional<QString> selectedDeviceName() const override;
    std::optional<platform::KeyCombination> mainShortcut() const override;
    std::optional<platform::KeyCombination> cancelShortcut() const override;
    QList<TranscriptionResult> transcriptionHistory() const override;
    bool isHistoryLoading() const override;
    void deleteFromHistory(const QUuid& id) override;
    void clearHistory() override;

    void startModelLoad() override;
    void cancelModelLoad() override;
    void retryModelLoad() override;
    QCoro::Task<> toggleRecording() override;
    QCoro::Task<> stopRecording() override;
    void cancelRecording() override;

private:
    // The view model is destroyed with the control, and so are the connections made to it in the
    // constructor.
    std::unique_ptr<TranscriptionViewModel> m_viewModel;
    // Not owned: the device service must outlive the control, because selectedDeviceName reads it.
    AudioDeviceService& m_devices;
};
