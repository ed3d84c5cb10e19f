/*
 * Runs the delegate's start-up: it builds the view model, applies the saved input device, builds
 * the tray item and menu, subscribes to the view model's signals, then loads the model and checks
 * for updates, with the permission check put off to the next event-loop turn. Two flags track
 * model loads: m_waitingForModelLoad marks a load the tray started or waits on, and
 * m_loadingDelivered records that a loading change reached the tray before the queued initial
 * value. The permission check and its alert are coroutines that stop after each await if the
 * delegate was destroyed meanwhile.
 */
#include "ui/app/AppDelegate.h"

#include <utility>

#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include "settings/UserSettings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Prompter.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "desktop/AppEvents.h"
#include "desktop/LinuxWording.h"
#include "desktop/PasteboardService.h"
#include "dictation/DictationControl.h"
#include "ui/windows/MainAppWindow.h"
#include "desktop/Permissions.h"
#include "ui/overlay/RecordingPanelWindow.h"
#include "ui/app/StatusMenuTexts.h"
#include "ui/windows/SettingsView.h"

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void AppDelegate::log(const QString& message)
{
    platform::logOut(QStringLiteral("[AppDelegate] ") + message);
}

AppDelegate::AppDelegate(Environment environment, QObject* parent)
    : QObject(parent)
    , m_env(std::move(environment))
{ }

// Deleting a QPointer that has gone null does nothing, so windows already deleted elsewhere are
// skipped.
AppDelegate::~AppDelegate()
{
    // Windows are top-level widgets without a parent: they go with the delegate.
    delete m_recordingOverlayWindow;
    delete m_mainAppWindow;
    delete m_settingsWindow;
    // The tray icon refers to the menu until it is gone.
    delete m_statusItem;
    // m_menu is created without a parent, so nothing else deletes it; its language and model
    // submenus are its children and go with it.
    delete m_menu;
}

void AppDelegate::applicationDidFinishLaunching()
{
    log(QStringLiteral("applicationDidFinishLaunching started"));
    // The view model, tray item and observers are then never created.
    if (m_env.isTestHost) {
        log(QStringLiteral("Running in test mode - skipping full initialization"));
        return;
    }

    // Without a factory m_viewModel stays null; the menu then shows no model and the record item
    // stays disabled.
    if (m_env.makeViewModel) m_viewModel = m_env.makeViewModel();
    log(QStringLiteral("viewModel initialized"));

    // The saved device is applied only when an ID is stored and a selector was supplied.
    if (const auto deviceID = m_env.services.settings.selectedInputDeviceID();
        deviceID && m_env.selectInputDevice)
        m_env.selectInputDevice(*deviceID);

    // Comes after the view model is made, since the menu reads its shortcut and readiness while it
    // is built.
    setupStatusBar();
    setupStateObservers();

    // Only the model-download event is acted on; its object may carry a model variant to select
    // before the load starts.
    m_cancellables.append(connect(&m_env.services.events, &AppEvents::posted, this,
        [this](const QString& name, const QVariant& object) {
            if (name == AppEvents::startModelDownload) handleModelDownloadRequest(object);
        }));

    // The permission check starts once this method has returned.
    QTimer::singleShot(0, this, [self = QPointer<AppDelegate>(this)] {
        // The guard makes the deferred call do nothing if the delegate was destroyed before the
        // event loop ran it.
        if (self) self->checkPermissions();
    });

    // Runs now, so the model load is started before the deferred permission check gets its turn.
    autoLoadModel();
    if (m_env.checkForUpdatesIfNeeded) m_env.checkForUpdatesIfNeeded();
    log(QStringLiteral("Initialization complete"));
}

void AppDelegate::setupStateObservers()
{
    log(QStringLiteral("Setting up state observers..."));
    // With no view model nothing is observed, and the tray keeps the texts setupMenu gave it.
    if (DictationControl* viewModel = m_viewModel.get()) {
        // Handled on a later turn of the event loop, in the order of the changes.
        m_cancellables.append(connect(viewModel, &DictationControl::stateChanged, this,
            &AppDelegate::onStateDelivered, Qt::QueuedConnection));
        // At once: the tray never names a load that has ended.
        m_cancellables.append(connect(viewModel, &DictationControl::isModelLoadingChanged, this,
            &AppDelegate::onModelLoadingDelivered));
        // A new subscriber gets the current values first, a turn later.
        const TranscriptionState state = viewModel->state();
        // The state is copied at subscription time; a stateChanged queued after this call is
        // delivered after it, so the latest state wins.
        QMetaObject::invokeMethod(
            this, [this, state] { onStateDelivered(state); }, Qt::QueuedConnection);
        // Unless a change came first: a load begun meanwhile would be told to have ended.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // If isModelLoadingChanged has already reached the tray, this initial delivery is
                // skipped; otherwise the value is read when the call runs, not when it was queued.
                if (!m_loadingDelivered && m_viewModel)
                    onModelLoadingDelivered(m_viewModel->isModelLoading());
            },
            Qt::QueuedConnection);
        m_cancellables.append(connect(
            viewModel, &DictationControl::speechServiceChanged, this,
            [this] {
                platform::logSystem(
                    QStringLiteral("[AppDelegate] WhisperService changed - isModelLoaded: %1")
                        .arg(m_viewModel && m_viewModel->isModelLoaded() ? 1 : 0));
                // The speech service also announces while it transcribes: the recording
                // and processing looks stay until the dictation moves on.
                const TranscriptionState state = m_viewModel->state();
                // updateMenu would reset the recording or processing texts to the idle look, so it
                // waits for the next state change.
                if (state.isRecording() || state.isProcessing()) return;
                updateMenu();
            },
            Qt::QueuedConnection));
        m_cancellables.append(
            connect(viewModel, &DictationControl::mainShortcutChanged, this, [this] {
                if (!m_recordingMenuItem) return;
                const TranscriptionState state = m_viewModel->state();
                // The processing text replaces the shortcut title, so only idle and recording
                // titles are rewritten with the new shortcut.
                if (state.isProcessing()) return;
                m_recordingMenuItem->setText(menuTitle(recordItemTitle(state.isRecording())));
            }));
    }
    log(QStringLiteral("State observers configured"));
}

void AppDelegate::onStateDelivered(const TranscriptionState& state)
{
    log(QStringLiteral("State changed to: ") + StatusMenuTexts::describe(state));
    handleStateChange(state);
}

void AppDelegate::onModelLoadingDelivered(bool loading)
{
    // Makes a still-queued initial delivery from setupStateObservers skip itself.
    m_loadingDelivered = true;
    log(QStringLiteral("isModelLoading changed to: ") + boolText(loading));
    // The start's delivery of the current value may come after a load has begun.
    if (!loading && !m_viewModel->isModelLoading()) modelLoadEnded();
}

void AppDelegate::modelLoadEnded()
{
    // Reads and clears the flag in one step, so only the first end after a wait updates the model
    // items and emits the signal; later ends, such as a second false delivery, only refresh.
    const bool waited = std::exchange(m_waitingForModelLoad, false);
    const TranscriptionState state = m_viewModel ? m_viewModel->state() : TranscriptionState();
    if (state.isRecording() || state.isProcessing()) {
        // A model that loads beside a dictation leaves its look alone; its end updates the rest.
        refreshLoadItem();
    } else {
        updateMenu();
        // updateModelMenuItems shows the failure text whenever the model is not ready, so it runs
        // only when a wait has ended.
        if (waited) updateModelMenuItems();
    }
    // Emitted last, so listeners find the menu already updated; it is emitted even when a running
    // dictation kept the menu as it was.
    if (waited) emit modelLoadWaitFinished();
}

void AppDelegate::handleModelDownloadRequest(const QVariant& object)
{
    // An object of any other type is ignored, and the model already selected is loaded.
    if (object.metaType() == QMetaType::fromType<WhisperModelVariant>())
        m_env.services.settings.setSelectedModel(object.value<WhisperModelVariant>());
    startModelDownload();
}

void AppDelegate::autoLoadModel()
{
    const bool loaded = m_viewModel && m_viewModel->isModelLoaded();
    log(QStringLiteral("autoLoadModel called, isModelLoaded: ") + boolText(loaded));
    platform::logSystem(
        QStringLiteral("[AppDelegate] autoLoadModel - isModelLoaded: %1, selectedModel: %2")
            .arg(loaded ? 1 : 0)
            .arg(rawValue(m_env.services.settings.selectedModel())));
    // Also taken without a view model; the wait then ends at once and the menu shows the failure
    // text.
    if (!loaded) {
        platform::logSystem(QStringLiteral("[AppDelegate] Model not loaded, starting download..."));
        startModelDownload();
        return;
    }
    // A loaded model that does not report its variant is logged as "unknown".
    const auto model = m_viewModel->loadedModel();
    platform::logSystem(QStringLiteral("[AppDelegate] Model already loaded: ")
        + (model ? rawValue(*model) : QStringLiteral("unknown")));
}

void AppDelegate::startModelDownload()
{
    log(QStringLiteral("startModelDownload called"));
    // The load is started first so that the status line and load item read the new loading state;
    // waitForModelLoad then waits, or ends at once if no load is running.
    if (m_viewModel) m_viewModel->startModelLoad();
    if (m_statusMenuItem) m_statusMenuItem->setText(menuTitle(modelStatusLine()));
    refreshLoadItem();
    waitForModelLoad();
}

void AppDelegate::waitForModelLoad()
{
    m_waitingForModelLoad = true;
    // A load that ended synchronously, or never began, gives no falling edge to wait for, so the
    // end is handled here.
    if (!m_viewModel || !m_viewModel->isModelLoading()) modelLoadEnded();
}

QCoro::Task<> AppDelegate::checkPermissions()
{
    // Checked after every await: the delegate may be destroyed while the check is suspended.
    QPointer<AppDelegate> self(this);
    log(QStringLiteral("Checking permissions..."));
    const bool trusted = m_env.permissions.isAccessibilityTrusted(false);
    log(QStringLiteral("Accessibility permission: ") + boolText(trusted));
    if (!trusted) {
        log(QStringLiteral("Accessibility not granted - showing instructions..."));
        // The second call, with true, is the one logged as showing instructions; its result is not
        // used.
        m_env.permissions.isAccessibilityTrusted(true);
        // The user has just read why pasting is off: the first paste does not say it again.
        m_env.services.store.setBool(PasteboardService::askedAccessibilityKey, true);
    }

    const auto status = co_await m_env.permissions.microphoneStatus();
    if (!self) co_return;
    log(QStringLiteral("Microphone permission status: ") + Permissions::name(status));
    switch (status) {
    case Permissions::MicrophoneStatus::notDetermined: {
        log(QStringLiteral("Requesting microphone permission..."));
        const bool granted = co_await m_env.permissions.requestMicrophonePermission();
        if (!self) co_return;
        log(QStringLiteral("Microphone permission granted: ") + boolText(granted));
        break;
    }
    case Permissions::MicrophoneStatus::authorized:
        log(QStringLiteral("Microphone permission already authorized"));
        break;
    case Permissions::MicrophoneStatus::denied:
    case Permissions::MicrophoneStatus::restricted:
        // The key is set before the alert is awaited, so the alert counts as shown even if it
        // never finishes; later denials stay silent.
        if (!m_env.services.store.boolean(hasShownMicrophoneAlertKey).value_or(false)) {
            log(QStringLiteral("Microphone permission denied - showing alert once"));
            m_env.services.store.setBool(hasShownMicrophoneAlertKey, true);
            co_await showPermissionAlert(QStringLiteral("Microphone"));
            if (!self) co_return;
        }
        break;
    }

    // Read again because the request above may have changed the status; the result only feeds the
    // log.
    const auto closing = co_await m_env.permissions.currentStatus();
    if (!self) co_return;
    log(QStringLiteral("Final permission status - Mic: ") + Permissions::name(closing.microphone)
        + QStringLiteral(", Accessibility: ") + boolText(closing.accessibility));
    log(QStringLiteral("Fully granted: ")
        + boolText(closing.microphone == Permissions::MicrophoneStatus::authorized
            && closing.accessibility));
}

QCoro::Task<> AppDelegate::showPermissionAlert(const QString& kind)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::warning;
    // The kind is used as given in the title and lowercased in the sentence, so "Microphone" gives
    // "Microphone Permission Required" and "needs microphone access".
    alert.messageText = kind + QStringLiteral(" Permission Required");
    alert.informativeText = QStringLiteral("Quillmar needs ") + kind.toLower()
        + QStringLiteral(" access to work properly. ")
        + LinuxWording::text(u"Please grant permission in System Settings.");
    alert.buttons = { LinuxWording::text(u"Open System Settings"), QStringLiteral("Later") };
    alert.cancelButton = 1;
    const int answer = co_await m_env.services.prompter.showAlert(alert);
    // Index 0 is the settings button; "Later", Escape or a box that went away (-1) open nothing.
    if (answer != 0) co_return;
    // Any kind other than "Microphone" opens the accessibility settings.
    if (kind == QLatin1String("Microphone"))
        m_env.permissions.openMicrophoneSettings();
    else
        m_env.permissions.openAccessibilitySettings();
}

void AppDelegate::quitApp()
{
    // Quitting goes through the platform request, since closing windows never ends the process.
    platform::requestQuit();
}
