/*
 * Adapts a TranscriptionViewModel to the DictationControl interface that the shell uses. The
 * control owns the view model and forwards each query and action to it, or to its speech, hotkey
 * and device services. The constructor re-emits those objects' change signals as the interface's
 * own, so a listener on the control hears each change they report. Only modelLoadError,
 * isHistoryLoading and the shortcut signals reshape what they pass on.
 */
#include "dictation/TranscriptionViewModelControl.h"

#include "audio/AudioDeviceService.h"
#include "desktop/HotkeyService.h"
#include "dictation/TranscriptionViewModel.h"
#include "dictation/WhisperService.h"

TranscriptionViewModelControl::TranscriptionViewModelControl(
    std::unique_ptr<TranscriptionViewModel> viewModel, AudioDeviceService& devices, QObject* parent)
    : DictationControl(parent)
    , m_viewModel(std::move(viewModel))
    , m_devices(devices)
{
    // By now `viewModel` has been moved from, so the connections go through the pointer the
    // control owns.
    TranscriptionViewModel* model = m_viewModel.get();
    connect(model, &TranscriptionViewModel::stateChanged, this, &DictationControl::stateChanged);
    connect(model, &TranscriptionViewModel::isModelLoadingChanged, this,
        &DictationControl::isModelLoadingChanged);
    connect(model, &TranscriptionViewModel::modelLoadingProgressChanged, this,
        &DictationControl::modelLoadingProgressChanged);
    connect(model, &TranscriptionViewModel::modelLoadingStatusMessageChanged, this,
        &DictationControl::modelLoadingStatusMessageChanged);
    connect(model, &TranscriptionViewModel::transcriptionHistoryChanged, this,
        &DictationControl::transcriptionHistoryChanged);
    connect(model, &TranscriptionViewModel::audioLevelChanged, this,
        &DictationControl::audioLevelChanged);
    connect(model, &TranscriptionViewModel::recordingDurationChanged, this,
        &DictationControl::recordingDurationChanged);
    // The speech service has one change signal. isModelLoaded, loadedModel and modelLoadError read
    // that service rather than the view model, so a listener on speechServiceChanged should
    // re-read all three.
    connect(&model->whisperService(), &WhisperService::changed, this,
        &DictationControl::speechServiceChanged);
    // `devices` is the same service kept in m_devices. selectedDeviceName reads it, so its change
    // signal is passed on here.
    connect(&devices, &AudioDeviceService::selectedDeviceChanged, this,
        &DictationControl::selectedDeviceChanged);
    // One signal carries the name of the hotkey that changed. Only push-to-talk and
    // cancel-recording map to the interface's signals; any other name emits nothing.
    connect(&model->hotkeyService(), &HotkeyService::combinationChanged, this,
        [this](const QString& name) {
            if (name == HotkeyService::pushToTalk) emit mainShortcutChanged();
            if (name == HotkeyService::cancelRecording) emit cancelShortcutChanged();
        });
}

std::optional<platform::KeyCombination> TranscriptionViewModelControl::mainShortcut() const
{
    return m_viewModel->hotkeyService().combination(HotkeyService::pushToTalk);
}

std::optional<platform::KeyCombination> TranscriptionViewModelControl::cancelShortcut() const
{
    return m_viewModel->hotkeyService().combination(HotkeyService::cancelRecording);
}

TranscriptionViewModelControl::~TranscriptionViewModelControl() = default;

TranscriptionState TranscriptionViewModelControl::state() const
{
    return m_viewModel->state();
}

std::optional<WhisperModelVariant> TranscriptionViewModelControl::loadingModel() const
{
    return m_viewModel->loadingModel();
}

bool TranscriptionViewModelControl::isFetchingModel() const
{
    return m_viewModel->isFetchingModel();
}

bool TranscriptionViewModelControl::isModelLoading() const
{
    return m_viewModel->isModelLoading();
}

bool TranscriptionViewModelControl::isReady() const
{
    return m_viewModel->isReady();
}

// Loaded means the speech service holds a pipeline. isReady is the view model's own rule instead.
bool TranscriptionViewModelControl::isModelLoaded() const
{
    return bool(m_viewModel->whisperService().speechPipeline());
}

std::optional<WhisperModelVariant> TranscriptionViewModelControl::loadedModel() const
{
    return m_viewModel->whisperService().loadedModel();
}

// Only a failed model load that was not a cancel counts as an error. No error, any other kind of
// error, or a cancelled load all give none. For example, a user who cancels a load leaves a
// modelLoadFailed error marked as cancelled, so nothing is shown.
std::optional<TranscriptionError> TranscriptionViewModelControl::modelLoadError() const
{
    const auto error = m_viewModel->whisperService().lastError();
    if (!error || error->kind() != TranscriptionError::Kind::modelLoadFailed
        || error->isCancelledLoad())
        return std::nullopt;
    return error;
}

double TranscriptionViewModelControl::modelLoadingProgress() const
{
    return m_viewModel->modelLoadingProgress();
}

QString TranscriptionViewModelControl::modelLoadingStatusMessage() const
{
    return m_viewModel->modelLoadingStatusMessage();
}

// The view model hands out a reference to its list; a copy is returned here.
QList<TranscriptionResult> TranscriptionViewModelControl::transcriptionHistory() const
{
    return m_viewModel->transcriptionHistory();
}

// History counts as loading until it has arrived. The check uses hasHistoryArrived, not
// isHistoryLoaded.
bool TranscriptionViewModelControl::isHistoryLoading() const
{
    return !m_viewModel->hasHistoryArrived();
}

void TranscriptionViewModelControl::deleteFromHistory(const QUuid& id)
{
    m_viewModel->deleteFromHistory(id);
}

void TranscriptionViewModelControl::clearHistory()
{
    m_viewModel->clearHistory();
}

float TranscriptionViewModelControl::audioLevel() const
{
    return m_viewModel->audioLevel();
}

double TranscriptionViewModelControl::recordingDuration() const
{
    return m_viewModel->recordingDuration();
}

// Gives the selected device's name, or none while no device is selected.
std::optional<QString> TranscriptionViewModelControl::selectedDeviceName() const
{
    const auto& device = m_devices.selectedDevice();
    return device ? std::optional(device->name) : std::nullopt;
}

void TranscriptionViewModelControl::startModelLoad()
{
    m_viewModel->startModelLoad();
}

void TranscriptionViewModelControl::cancelModelLoad()
{
    m_viewModel->cancelModelLoad();
}

void TranscriptionViewModelControl::retryModelLoad()
{
    m_viewModel->retryModelLoad();
}

// Returns the view model's coroutine task, so the caller awaits the whole toggle.
QCoro::Task<> TranscriptionViewModelControl::toggleRecording()
{
    return m_viewModel->toggleRecording();
}

QCoro::Task<> TranscriptionViewModelControl::stopRecording()
{
    return m_viewModel->stopRecording();
}

void TranscriptionViewModelControl::cancelRecording()
{
    m_viewModel->cancelRecording();
}
