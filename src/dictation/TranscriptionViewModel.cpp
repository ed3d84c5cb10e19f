#include "dictation/TranscriptionViewModel.h"

#include <chrono>
#include <utility>

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include "audio/AudioDeviceService.h"
#include "dictation/AIService.h"
#include "dictation/AudioRecorder.h"
#include "dictation/TextProcessor.h"
#include "settings/UserSettings.h"
#include "dictation/WhisperService.h"
#include "history/StatisticsService.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SystemSounds.h"
#include "platform/UserDefaults.h"
#include "desktop/HotkeyService.h"
#include "desktop/NotificationService.h"
#include "desktop/PasteboardService.h"
#include "desktop/Permissions.h"
#include "desktop/SaveFailureNotice.h"
#include "desktop/LinuxWording.h"

using namespace std::chrono_literals;

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void out(const QString& line)
{
    platform::logOut(line);
}

void sys(const QString& line)
{
    platform::logSystem(line);
}

QCoro::Task<> nothingToDeliver()
{
    co_return;
}

// Runs a coroutine from a callback without awaiting it; the task keeps itself alive.
template <typename Fn> void launch(Fn&& fn)
{
    QCoro::connect(fn(), qApp, [] {});
}

} // namespace

TranscriptionViewModel::TranscriptionViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_settings(services.settings)
    , m_whisper(services.whisperService)
    , m_hotkeys(services.hotkeyService)
    , m_pasteboard(services.pasteboardService)
    , m_devices(services.audioDeviceService)
    , m_notifications(services.notificationService)
    , m_saveFailures(services.saveFailureNotice)
    , m_ai(services.aiService)
    , m_textProcessor(services.textProcessor)
    , m_statistics(services.statisticsService)
    , m_permissions(services.permissions)
    , m_store(services.store)
    , m_clock(services.clock)
    , m_sounds(services.sounds)
    , m_recorder(std::move(services.recorder))
    , m_historyKeeper(m_store, m_clock)
{
    out(QStringLiteral("[TranscriptionViewModel] init() starting..."));
    platform::rewriteDebugFile(platform::DebugFile::dictation,
        QStringLiteral("TranscriptionViewModel init - model loaded: %1")
            .arg(boolText(isModelLoaded())));
    out(QStringLiteral("[TranscriptionViewModel] Services initialized"));

    connect(m_recorder.get(), &AudioRecorder::currentLevelChanged, this, [this](float level) {
        m_audioLevel = level;
        emit audioLevelChanged(level);
    });
    connect(
        m_recorder.get(), &AudioRecorder::recordingDurationChanged, this, [this](double seconds) {
            m_recordingDuration = seconds;
            emit recordingDurationChanged(seconds);
        });
    connect(&m_whisper, &WhisperService::modelLoadProgressChanged, this,
        [this](double progress) { setModelLoadingProgress(progress); });
    connect(&m_whisper, &WhisperService::loadingStatusMessageChanged, this,
        [this](const QString& message) { setModelLoadingStatusMessage(message); });
    connect(&m_whisper, &WhisperService::speechPipelineChanged, this,
        &TranscriptionViewModel::isReadyChanged);
    // Every load of the speech service shows here, whoever asked for it (the tray, the Models
    // page, the settings window), so every view tells the same progress, error and readiness.
    connect(&m_whisper, &WhisperService::modelLoadStarted, this,
        &TranscriptionViewModel::modelLoadStarted);
    connect(&m_whisper, &WhisperService::modelLoadFinished, this,
        [this](WhisperModelVariant, const std::optional<TranscriptionError>& error) {
            modelLoadFinished(error);
        });
    m_returnToIdle = m_clock.createTicker(this);
    connect(m_returnToIdle.get(), &platform::Ticker::tick, this, [this] {
        m_returnToIdle->stop();
        if (m_state.isCompleted() || m_state.isError()) setState(TranscriptionState::idle());
    });

    QPointer<TranscriptionViewModel> self(this);
    // A notice of the recorder names its recording, and only that one ends: on its way here,
    // that one may have ended and the next press started another.
    const auto isStillRecording = [](TranscriptionViewModel* vm, quint64 recording) {
        return vm->m_state.isRecording() && vm->m_recorder->isRecording()
            && vm->m_recorder->recordingNumber() == recording;
    };
    m_recorder->onSilenceDetected = [self, isStillRecording](quint64 recording) {
        QTimer::singleShot(0, qApp, [self, isStillRecording, recording] {
            if (!self || self->m_settings.recordingMode() != RecordingMode::voiceActivated
                || !isStillRecording(self, recording))
                return;
            launch([self] { return self->stopRecording(); });
        });
    };
    // The recorder has reached the maximum length: it ends like a user stop, in every mode.
    m_recorder->onMaxDurationReached = [self, isStillRecording](quint64 recording) {
        QTimer::singleShot(0, qApp, [self, isStillRecording, recording] {
            if (!self || !isStillRecording(self, recording)) return;
            out(QStringLiteral(
                "[TranscriptionViewModel] Maximum recording duration reached, stopping"));
            launch([self] { return self->stopRecording(); });
        });
    };
    // The microphone went away mid-recording: what was said until then is kept and delivered
    // as a normal stop would, and the user hears why the recording ended.
    m_recorder->onInputLost = [self, isStillRecording](
                                  AudioRecorder::InputLoss loss, quint64 recording) {
        QTimer::singleShot(0, qApp, [self, isStillRecording, loss, recording] {
            if (!self || !isStillRecording(self, recording)) return;
            out(loss == AudioRecorder::InputLoss::soundServer
                    ? QStringLiteral("[TranscriptionViewModel] Sound server stopped, stopping")
                    : QStringLiteral("[TranscriptionViewModel] Microphone disconnected, stopping"));
            launch([self, loss] { return self->stopRecording(loss); });
        });
    };
    connect(&m_pasteboard, &PasteboardService::targetWindowClosed, this,
        [this](const QString&, bool terminal) {
            // Who dictated for a terminal pastes into one again: there Ctrl+V is a control
            // character and Shift+Insert pastes.
            m_notifications.showNotification(QStringLiteral("Quillmar - Not Pasted"),
                terminal ? QStringLiteral("The window you dictated for was closed. The text is "
                                          "on the clipboard: paste it with Shift+Insert in a "
                                          "terminal, Ctrl+V elsewhere.")
                         : QStringLiteral("The window you dictated for was closed. The text is "
                                          "on the clipboard: paste it with Ctrl+V."),
                true);
        });
    out(QStringLiteral("[TranscriptionViewModel] Bindings set up"));

    out(QStringLiteral("[TranscriptionViewModel] Setting up hotkey callbacks..."));
    m_hotkeys.onRecordingStart = [self] {
        out(QStringLiteral("[TranscriptionViewModel] onRecordingStart callback triggered"));
        QTimer::singleShot(0, qApp, [self] {
            if (!self) {
                out(QStringLiteral("[TranscriptionViewModel] self is nil in onRecordingStart"));
                return;
            }
            out(QStringLiteral("[TranscriptionViewModel] Starting recording from hotkey..."));
            launch([self] { return self->startRecording(); });
        });
    };
    m_hotkeys.onRecordingStop = [self] {
        out(QStringLiteral("[TranscriptionViewModel] onRecordingStop callback triggered"));
        QTimer::singleShot(0, qApp, [self] {
            if (!self) {
                out(QStringLiteral("[TranscriptionViewModel] self is nil in onRecordingStop"));
                return;
            }
            out(QStringLiteral("[TranscriptionViewModel] Stopping recording from hotkey..."));
            launch([self] { return self->stopRecording(); });
        });
    };
    m_hotkeys.onRecordingToggle = [self] {
        sys(QStringLiteral("[Quillmar] onRecordingToggle callback FIRED"));
        QTimer::singleShot(0, qApp, [self] {
            if (!self) return;
            sys(QStringLiteral("[Quillmar] onRecordingToggle - state: %1, isModelLoaded: %2")
                    .arg(self->m_state.description(), boolText(self->isModelLoaded())));
            // Presses of the shortcut alternate: the one after a start is its stop, also
            // while that start is on its way. (The tray's item keeps its title's meaning.)
            launch([self] {
                return self->m_startInProgress != 0 ? self->stopRecording()
                                                    : self->toggleRecording();
            });
        });
    };
    m_hotkeys.onRecordingCancel = [self] {
        out(QStringLiteral("[TranscriptionViewModel] onRecordingCancel callback triggered"));
        QTimer::singleShot(0, qApp, [self] {
            if (self) self->cancelRecording();
        });
    };
    out(QStringLiteral("[TranscriptionViewModel] Hotkey callbacks configured successfully"));
    out(QStringLiteral("[TranscriptionViewModel] Hotkey callbacks set up"));

    connect(&m_historyKeeper, &HistoryKeeper::changed, this,
        &TranscriptionViewModel::transcriptionHistoryChanged);
    connect(&m_historyKeeper, &HistoryKeeper::arrived, this, [this] {
        out(QStringLiteral("[TranscriptionViewModel] History loaded: %1 items")
                .arg(transcriptionHistory().size()));
    });
    connect(
        &m_historyKeeper, &HistoryKeeper::held, &m_saveFailures, &SaveFailureNotice::historyHeld);
    connect(&m_historyKeeper, &HistoryKeeper::released, &m_saveFailures,
        &SaveFailureNotice::historySaved);
    connect(&m_historyKeeper, &HistoryKeeper::copiesLeft, &m_saveFailures,
        &SaveFailureNotice::historyCopiesLeft);
    loadHistory();
    // A recording still running at the quit keeps its audio file.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this,
            &TranscriptionViewModel::keepRecordingBeforeQuit);
    out(QStringLiteral("[TranscriptionViewModel] init() complete - isReady: %1, modelLoaded: %2")
            .arg(boolText(isReady()), boolText(isModelLoaded())));
}

TranscriptionViewModel::~TranscriptionViewModel()
{
    m_hotkeys.onRecordingStart = nullptr;
    m_hotkeys.onRecordingStop = nullptr;
    m_hotkeys.onRecordingToggle = nullptr;
    m_hotkeys.onRecordingCancel = nullptr;
}

bool TranscriptionViewModel::isModelLoaded() const
{
    return m_whisper.speechPipeline() != nullptr;
}

bool TranscriptionViewModel::isReady() const
{
    // The model in use stays until another has loaded, so it is ready throughout that load.
    return isModelLoaded();
}

std::optional<WhisperModelVariant> TranscriptionViewModel::loadingModel() const
{
    if (!m_isModelLoading) return std::nullopt;
    if (const auto variant = m_whisper.loadingModel()) return variant;
    return m_requestedModel;
}

bool TranscriptionViewModel::isFetchingModel() const
{
    const auto variant = loadingModel();
    return variant && !m_whisper.hasModelFile(*variant);
}

void TranscriptionViewModel::setState(const TranscriptionState& state)
{
    m_state = state;
    // A shown result or error returns to idle only by its own timer, started after it is set:
    // an earlier one's must not end it (a next result is still being pasted when it runs out).
    m_returnToIdle->stop();
    // Escape is grabbed only while a dictation runs.
    m_hotkeys.setDictationActive(state.isRecording() || state.isProcessing());
    emit stateChanged(m_state);
}

void TranscriptionViewModel::setCurrentTranscription(const QString& text)
{
    m_currentTranscription = text;
    emit currentTranscriptionChanged();
}

void TranscriptionViewModel::setIsModelLoading(bool loading)
{
    m_isModelLoading = loading;
    emit isModelLoadingChanged(loading);
    emit isReadyChanged();
}

void TranscriptionViewModel::setModelLoadingProgress(double progress)
{
    m_modelLoadingProgress = progress;
    emit modelLoadingProgressChanged(progress);
}

void TranscriptionViewModel::setModelLoadingStatusMessage(const QString& message)
{
    m_modelLoadingStatusMessage = message;
    emit modelLoadingStatusMessageChanged();
}

void TranscriptionViewModel::setTranscriptionHistory(const QList<TranscriptionResult>& history)
{
    m_historyKeeper.setEntries(history);
}

void TranscriptionViewModel::debugLog(const QString& message)
{
    platform::appendDebugLine(platform::DebugFile::dictation, message);
    platform::logBoth(QStringLiteral("[Quillmar] ") + message);
}

void TranscriptionViewModel::startModelLoad()
{
    sys(QStringLiteral("[Quillmar] startModelLoad called, isModelLoading: %1")
            .arg(int(m_isModelLoading)));
    if (m_state.isError()) setState(TranscriptionState::idle());
    // A load of another model than the chosen one gives way: the speech service cancels it
    // when the chosen one's load begins.
    if (m_isModelLoading && loadingModel() == m_settings.selectedModel()) {
        sys(QStringLiteral("[Quillmar] Already loading, skipping"));
        return;
    }
    m_requestedModel = m_settings.selectedModel();
    sys(QStringLiteral("[Quillmar] Setting isModelLoading = true"));
    // The speech service's text is still the last load's ("Model loaded successfully!")
    // until this one reaches it: the views would show it under the new model's name.
    showLoadStarting(*m_requestedModel);
    setIsModelLoading(true);
    setModelLoadingProgress(0);
    QPointer<TranscriptionViewModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) launch([self] { return self->loadModelTask(); });
    });
}

QCoro::Task<> TranscriptionViewModel::loadModelTask()
{
    const WhisperModelVariant variant = m_settings.selectedModel();
    sys(QStringLiteral("[Quillmar] Loading model: %1").arg(rawValue(variant)));
    sys(QStringLiteral("[Quillmar] This may take several minutes for first-time download..."));
    // The outcome arrives through the speech service's announcements, like any other load's.
    co_await m_whisper.loadModel(variant);
}

void TranscriptionViewModel::modelLoadStarted(WhisperModelVariant variant)
{
    m_requestedModel = variant;
    if (m_state.isError()) setState(TranscriptionState::idle());
    showLoadStarting(variant);
    if (!m_isModelLoading) setIsModelLoading(true);
    setModelLoadingProgress(0);
}

void TranscriptionViewModel::showLoadStarting(WhisperModelVariant variant)
{
    // The service's own text takes over once its load begins.
    if (m_whisper.loadingModel() == variant) return;
    setModelLoadingStatusMessage(
        WhisperService::preparingStatus(variant, !m_whisper.hasModelFile(variant)));
}

void TranscriptionViewModel::modelLoadFinished(const std::optional<TranscriptionError>& error)
{
    if (!error) {
        sys(QStringLiteral("[Quillmar] Model loaded successfully!"));
        setModelLoadingProgress(1.0);
        m_notifications.showNotification(QStringLiteral("Quillmar - Ready"),
            LinuxWording::text(u"Speech model loaded. Press ⌃⇧Space to start recording.",
                m_hotkeys.combination(HotkeyService::pushToTalk)),
            false);
    } else {
        sys(QStringLiteral("[Quillmar] Model load error: %1").arg(error->errorDescription()));
        // A model kept from before the failed load still dictates: the notification tells of
        // the failure, and the state stays what the dictation makes it. (Without a model no
        // dictation can have started: a loaded model is only ever replaced, never dropped.)
        if (!isModelLoaded()) setState(TranscriptionState::error(*error));
        setModelLoadingProgress(0);
        m_notifications.showNotification(
            QStringLiteral("Quillmar - Error"), error->errorDescription(), true);
    }
    sys(QStringLiteral("[Quillmar] Setting isModelLoading = false"));
    setIsModelLoading(false);
}

void TranscriptionViewModel::retryModelLoad()
{
    if (m_state.isError()) setState(TranscriptionState::idle());
    startModelLoad();
}

void TranscriptionViewModel::cancelModelLoad()
{
    sys(QStringLiteral("[Quillmar] cancelModelLoad called"));
    m_whisper.cancelModelLoad();
    setIsModelLoading(false);
    setModelLoadingProgress(0);
    setModelLoadingStatusMessage(QString());
}

QCoro::Task<> TranscriptionViewModel::startRecording()
{
    QPointer<TranscriptionViewModel> self(this);
    sys(QStringLiteral("[Quillmar] startRecording ENTRY - state: %1, isModelLoaded: %2")
            .arg(m_state.description(), boolText(isModelLoaded())));
    debugLog(QStringLiteral("startRecording called - state: %1, isModelLoaded: %2, isReady: %3")
                 .arg(m_state.description(), boolText(isModelLoaded()), boolText(isReady())));
    if (!(m_state.isIdle() || m_state.isCompleted() || m_state.isError())) {
        debugLog(QStringLiteral("Cannot start recording - state is not idle: %1")
                     .arg(m_state.description()));
        co_return;
    }
    if (!isModelLoaded()) {
        debugLog(
            QStringLiteral("Cannot start recording - MODEL NOT LOADED (speechPipeline is nil)"));
        setState(TranscriptionState::error(TranscriptionError::modelNotLoaded()));
        notifyModelNotReady();
        if (!m_isModelLoading) {
            debugLog(QStringLiteral("Auto-triggering model load..."));
            startModelLoad();
        }
        co_return;
    }

    // The state stays idle until the microphone check is back: a second press, a click on
    // the tray item or a queued press would pass the guard above too and start a second
    // capture that the first one then never stops.
    if (m_startInProgress != 0) {
        platform::logBoth(QStringLiteral(
            "[TranscriptionViewModel] A start is already on its way, ignoring this one"));
        co_return;
    }
    const quint64 serial = m_startInProgress = ++m_startSerial;
    const auto startEnded = [self, serial] {
        if (self && self->m_startInProgress == serial) self->m_startInProgress = 0;
    };
    // Every way out of this start ends it, also the ones that return early.
    const auto startEnds = qScopeGuard(startEnded);

    // This dictation's target: the window the user pressed the shortcut in.
    const std::optional<platform::WindowInfo> target = m_pasteboard.saveActiveApp();

    const Permissions::MicrophoneStatus status = co_await m_permissions.microphoneStatus();
    // A cancel or a stop meanwhile ends this start.
    if (!self || m_startInProgress != serial) co_return;
    out(QStringLiteral("[TranscriptionViewModel] Microphone permission status: ")
        + Permissions::name(status));
    bool granted = status == Permissions::MicrophoneStatus::authorized;
    if (status == Permissions::MicrophoneStatus::notDetermined) {
        out(QStringLiteral("[TranscriptionViewModel] Requesting microphone permission..."));
        granted = co_await m_permissions.requestMicrophonePermission();
        if (!self || m_startInProgress != serial) co_return;
        out(QStringLiteral("[TranscriptionViewModel] Permission granted: ") + boolText(granted));
    }
    if (!granted) {
        out(QStringLiteral(
            "[TranscriptionViewModel] Cannot start recording - microphone permission not granted"));
        setState(TranscriptionState::error(TranscriptionError::audioCaptureFailed(
            LinuxWording::text(u"Microphone permission denied. Please enable in System Settings > "
                               u"Privacy & Security > Microphone."))));
        m_notifications.showNotification(QStringLiteral("Quillmar - Microphone Access Needed"),
            LinuxWording::text(u"Please enable microphone access in System Settings > Privacy & "
                               u"Security > Microphone."),
            true);
        co_return;
    }

    out(QStringLiteral("[TranscriptionViewModel] Setting state to recording..."));
    const quint64 generation = ++m_generation;
    m_pasteTarget = target;
    setState(TranscriptionState::recording());
    setCurrentTranscription(QString());
    m_whisper.prepareForTranscription();
    out(QStringLiteral("[TranscriptionViewModel] Calling audioRecorder.startRecording()..."));
    const std::optional<TranscriptionError> failure = co_await m_recorder->startRecording();
    startEnded();
    // A cancel or a stop while the recorder was starting already set idle, and the recorder
    // gave up this start; its refusal is no error.
    if (!self || generation != m_generation || !m_state.isRecording()) co_return;
    if (!failure) {
        out(QStringLiteral("[TranscriptionViewModel] Recording started successfully!"));
        co_return;
    }
    out(QStringLiteral("[TranscriptionViewModel] Recording failed with TranscriptionError: ")
        + failure->errorDescription());
    setState(TranscriptionState::error(*failure));
    // The overlay only flashes: someone who works by the shortcut alone would see nothing.
    m_notifications.showNotification(
        QStringLiteral("Quillmar - Recording Failed"), failure->errorDescription(), true);
    returnToIdleAfter(3s);
}

bool TranscriptionViewModel::endStartOnItsWay()
{
    if (m_startInProgress == 0) return false;
    platform::logBoth(QStringLiteral(
        "[TranscriptionViewModel] Stop request while the start is on its way, ending the start"));
    // The start sees it is no longer the one on its way and records nothing; the next press
    // starts anew.
    m_startInProgress = 0;
    return true;
}

void TranscriptionViewModel::notifyModelNotReady()
{
    // One notification that says what is true: still loading, failed last time (a new
    // attempt starts now), or not loaded yet.
    if (m_isModelLoading) {
        m_notifications.showNotification(QStringLiteral("Quillmar - Model Not Ready"),
            QStringLiteral(
                "The speech model is still loading. Please wait a moment and try again."),
            true);
        return;
    }
    // A load the user cancelled is no failure to report.
    const auto failure = m_whisper.lastError();
    if (failure && failure->kind() == TranscriptionError::Kind::modelLoadFailed
        && !failure->isCancelledLoad()) {
        m_notifications.showNotification(QStringLiteral("Quillmar - Model Not Loaded"),
            QStringLiteral("The speech model could not be loaded: %1. Trying again now.")
                .arg(failure->detail()),
            true);
        return;
    }
    m_notifications.showNotification(QStringLiteral("Quillmar - Model Not Ready"),
        QStringLiteral("The speech model is still loading. Please wait a moment and try again."),
        true);
    m_notifications.showNotification(QStringLiteral("Quillmar - Loading Model"),
        QStringLiteral("Downloading and loading the speech model. This may take a moment."), false);
}

void TranscriptionViewModel::returnToIdleAfter(std::chrono::milliseconds delay)
{
    // The wait restarts with each result: a quick next one shows for its full time too.
    m_returnToIdle->start(delay);
}

void TranscriptionViewModel::tellInputLost(AudioRecorder::InputLoss loss, bool anythingRecorded)
{
    // "Will be transcribed" only when something was recorded: with nothing, no text follows.
    const QString recorded = anythingRecorded
        ? QStringLiteral("What you said until then will be transcribed.")
        : QStringLiteral("Nothing was recorded before that, so there is nothing to transcribe.");
    if (loss == AudioRecorder::InputLoss::soundServer)
        m_notifications.showNotification(QStringLiteral("Quillmar - Sound Server Stopped"),
            QStringLiteral("The sound server stopped, so the recording stopped. %1 If the sound "
                           "server does not come back on its own, restart it (PulseAudio or "
                           "PipeWire).")
                .arg(recorded),
            true);
    else
        m_notifications.showNotification(QStringLiteral("Quillmar - Microphone Disconnected"),
            QStringLiteral("The microphone was disconnected, so the recording stopped. %1 To go "
                           "on, reconnect it or choose another microphone on the Sound page.")
                .arg(recorded),
            true);
}

QCoro::Task<> TranscriptionViewModel::stopRecording()
{
    return stopRecording(std::nullopt);
}

QCoro::Task<> TranscriptionViewModel::stopRecording(std::optional<AudioRecorder::InputLoss> lost)
{
    const bool recording = m_state.isRecording();
    out(QStringLiteral("[TranscriptionViewModel] stopRecording called - isRecording: ")
        + boolText(recording));
    sys(QStringLiteral("[TranscriptionViewModel] stopRecording called - isRecording: %1")
            .arg(int(recording)));
    if (!recording) {
        // A push-to-talk release while the microphone check still runs: the key is up, so
        // nothing may record afterwards.
        if (endStartOnItsWay()) co_return;
        platform::logBoth(
            QStringLiteral("[TranscriptionViewModel] Not recording, ignoring stop request"));
        co_return;
    }
    // While the recorder is still starting, the stop makes it give that start up.
    endStartOnItsWay();
    const std::optional<platform::WindowInfo> target = std::exchange(m_pasteTarget, std::nullopt);
    platform::logBoth(QStringLiteral("[TranscriptionViewModel] Stopping audio recorder..."));
    const std::optional<QList<float>> samples = m_recorder->stopRecording();
    if (lost) tellInputLost(*lost, samples.has_value());
    if (!samples) {
        platform::logBoth(QStringLiteral("[TranscriptionViewModel] No audio samples returned - "
                                         "recording may have failed or been too short"));
        setState(TranscriptionState::idle());
        m_sounds.beep();
        co_return;
    }
    QString saveError;
    const std::optional<QUrl> url = m_recorder->saveAudioFile(*samples, &saveError);
    // The text still comes; the user hears once that the audio does not, with the dictation's
    // other saves (see transcribe).
    if (url) m_saveFailures.recordingSaved();
    const QString path = url ? url->toLocalFile() : QStringLiteral("nil");
    platform::logBoth(QStringLiteral("[TranscriptionViewModel] Audio file saved: ") + path);
    out(QStringLiteral("[TranscriptionViewModel] Got %1 audio samples, transcribing...")
            .arg(samples->size()));
    sys(QStringLiteral(
        "[TranscriptionViewModel] Got %1 audio samples (%2 seconds), transcribing...")
            .arg(samples->size())
            .arg(QString::asprintf("%.2f", double(samples->size()) / 16000.0)));
    co_await transcribe(*samples, url, target, saveError);
}

QCoro::Task<> TranscriptionViewModel::toggleRecording()
{
    const bool recording = m_state.isRecording();
    out(QStringLiteral(
        "[TranscriptionViewModel] toggleRecording called - isRecording: %1, state: %2")
            .arg(boolText(recording), m_state.description()));
    if (recording) {
        out(QStringLiteral("[TranscriptionViewModel] Currently recording, will stop"));
        co_await stopRecording();
    } else {
        out(QStringLiteral("[TranscriptionViewModel] Not recording, will start"));
        co_await startRecording();
    }
}

void TranscriptionViewModel::cancelRecording()
{
    out(QStringLiteral("[AudioRecorder] Cancelling recording..."));
    // What is being transcribed still reaches the history, but is pasted nowhere: with the
    // target forgotten the keys would go to whatever window is in front by then.
    if (m_state.isRecording() || m_state.isProcessing()) m_cancelledGeneration = m_generation;
    // A start still on its way is abandoned; the next one may begin at once.
    m_startInProgress = 0;
    if (m_pasteTarget)
        out(QStringLiteral("[TranscriptionViewModel] Forgot the target of the cancelled "
                           "dictation: ")
            + (m_pasteTarget->name.isEmpty() ? QStringLiteral("unknown") : m_pasteTarget->name));
    m_pasteTarget.reset();
    m_recorder->stopRecording();
    setState(TranscriptionState::idle());
    setCurrentTranscription(QString());
}

QCoro::Task<> TranscriptionViewModel::transcribe(QList<float> samples,
    std::optional<QUrl> audioFile, std::optional<platform::WindowInfo> pasteTarget,
    QString recordingError)
{
    QPointer<TranscriptionViewModel> self(this);
    // A dictation started after this one owns the state from then on.
    const quint64 generation = m_generation;
    const auto isCurrent = [self, generation] { return self && self->m_generation == generation; };
    // A recording that could not be saved is told once the dictation's history and statistics
    // have been saved too: on a full disk they fail together, and one notice names them all.
    const auto tellUnsavedRecording = [this, &recordingError] {
        if (!recordingError.isEmpty()) m_saveFailures.recordingFailed(recordingError);
    };

    out(QStringLiteral("[TranscriptionViewModel] transcribe() starting with %1 samples")
            .arg(samples.size()));
    setState(TranscriptionState::processing());
    out(QStringLiteral("[TranscriptionViewModel] Calling whisperService.transcribe()..."));
    const TranscriptionOutcome outcome = co_await m_whisper.transcribe(samples, std::nullopt);
    if (!self) co_return;

    if (const auto* error = std::get_if<TranscriptionError>(&outcome)) {
        out(QStringLiteral(
                "[TranscriptionViewModel] Transcription failed with TranscriptionError: ")
            + error->errorDescription());
        tellUnsavedRecording();
        if (!isCurrent()) co_return;
        setState(TranscriptionState::error(*error));
        returnToIdleAfter(3s);
        co_return;
    }

    TranscriptionResult result = std::get<TranscriptionResult>(outcome);
    const QString raw = result.text;
    out(QStringLiteral("[TranscriptionViewModel] Transcription result: \"%1...\"")
            .arg(raw.left(100)));

    QString improved;
    // The switch alone decides, whichever provider is chosen: requiring a Claude key too
    // would keep Ollama users from ever reaching their local server.
    if (m_settings.enableAITextImprovement()) {
        out(QStringLiteral("[TranscriptionViewModel] Using AI service for text improvement..."));
        improved = co_await m_ai.processText(raw);
        if (!self) co_return;
    } else {
        improved = TextProcessor::applyLocalImprovementRules(raw);
    }
    result.improvedText = improved == raw ? std::nullopt : std::optional<QString>(improved);
    result.audioFileURL = audioFile;

    // The text of a dictation that a newer one overtook stays in the history only: pasting it
    // now would land in the middle of the new recording.
    if (!isCurrent()) {
        out(QStringLiteral("[TranscriptionViewModel] Adding to history..."));
        addToHistory(result);
        out(QStringLiteral("[TranscriptionViewModel] History now has %1 items")
                .arg(transcriptionHistory().size()));
        m_statistics.record(raw, result.duration);
        tellUnsavedRecording();
        co_return;
    }

    // The paste starts first (with the target in front, its keys are out when this returns):
    // the views that follow the state and the history refresh after it. A cancelled
    // dictation leaves the clipboard and every window as they were.
    const bool cancelled = m_cancelledGeneration == generation;
    if (cancelled)
        out(QStringLiteral("[TranscriptionViewModel] The dictation was cancelled, not pasting"));
    QCoro::Task<> delivery
        = cancelled ? QCoro::Task<>(nothingToDeliver()) : deliverText(result, pasteTarget);
    setCurrentTranscription(raw);
    setState(TranscriptionState::completed(result));
    out(QStringLiteral("[TranscriptionViewModel] Adding to history..."));
    addToHistory(result);
    out(QStringLiteral("[TranscriptionViewModel] History now has %1 items")
            .arg(transcriptionHistory().size()));
    m_statistics.record(raw, result.duration);
    tellUnsavedRecording();
    co_await delivery;
    if (!self) co_return;
    if (m_settings.playCompletionSound() && !cancelled) m_sounds.play(QStringLiteral("Pop"));
    returnToIdleAfter(2s);
}

QCoro::Task<> TranscriptionViewModel::deliverText(
    TranscriptionResult result, std::optional<platform::WindowInfo> pasteTarget)
{
    const QString text = m_textProcessor.process(result.text, m_settings);
    if (m_settings.autoPasteEnabled())
        co_await m_pasteboard.copyAndPaste(text, pasteTarget);
    else if (m_settings.autoCopyToClipboard())
        m_pasteboard.copyToClipboard(text);
}

// No time is left to transcribe it, but what the user said is not thrown away: the audio is
// saved as a stopped recording's is.
void TranscriptionViewModel::keepRecordingBeforeQuit()
{
    if (!m_state.isRecording()) return;
    const std::optional<QList<float>> samples = m_recorder->stopRecording();
    if (!samples) return;
    QString saveError;
    const std::optional<QUrl> url = m_recorder->saveAudioFile(*samples, &saveError);
    platform::logBoth(url
            ? QStringLiteral("[TranscriptionViewModel] Recording kept at the quit: ")
                + url->toLocalFile()
            : QStringLiteral("[TranscriptionViewModel] The recording could not be kept at the "
                             "quit: ")
                + saveError);
}
