#include <cstdio>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include "account/AdminService.h"
#include "account/AuthService.h"
#include "audio/AudioDiagnosticService.h"

#include "audio/AudioDeviceService.h"
#include "desktop/AppEvents.h"
#include "desktop/HotkeyService.h"
#include "desktop/NotificationService.h"
#include "desktop/PasteboardService.h"
#include "desktop/SaveFailureNotice.h"
#include "desktop/Permissions.h"
#include "desktop/UpdateService.h"
#include "desktop/WaylandSession.h"
#include "dictation/AIService.h"
#include "dictation/AudioRecorder.h"
#include "dictation/CompiledReplacements.h"
#include "dictation/DictionaryService.h"
#include "dictation/QuickPhrasesService.h"
#include "dictation/TextProcessor.h"
#include "dictation/TranscriptionViewModel.h"
#include "dictation/TranscriptionViewModelControl.h"
#include "dictation/WhisperService.h"
#include "history/StatisticsService.h"
#include "models/ModelCatalogue.h"
#include "platform/AudioCapture.h"
#include "platform/AudioDeviceBackend.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/EngineAborts.h"
#include "platform/GlobalShortcuts.h"
#include "platform/KeyInjector.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/PermissionsBackend.h"
#include "platform/QtPlatformRequest.h"
#include "platform/SystemAccessibilityQuery.h"
#include "platform/SingleInstance.h"
#include "platform/SystemSounds.h"
#include "platform/TerminationSignals.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFocus.h"
#include "platform/XdgAutostartEntry.h"
#include "platform/X11Connection.h"
#include "settings/LaunchAtLogin.h"
#include "settings/UserSettings.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/AppIcon.h"
#include "ui/app/PromptSheet.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/ScrollWheelGuard.h"

namespace {

// The speech service's one load path, as the settings window asks for it. A plain function:
// its parameters live in the coroutine, whatever happens to the caller.
QCoro::Task<std::optional<QString>> loadModelFor(
    WhisperService& whisper, WhisperModelVariant variant)
{
    const auto error = co_await whisper.loadModel(variant);
    if (!error || error->isCancelledLoad()) co_return std::nullopt;
    co_return error->errorDescription();
}

QCoro::Task<bool> microphoneAuthorized(Permissions& permissions)
{
    co_return co_await permissions.microphoneStatus() == Permissions::MicrophoneStatus::authorized;
}

// How long the dialog that says a running copy cannot be asked stays when nobody answers it:
// long enough to read its two sentences on a desktop slow to bring it up, short enough that a
// start from a script or from autostart, which nobody watches, ends on its own. The message is
// on standard error as well, so nothing is lost when it closes.
constexpr int kUnansweredDialogMs = 30000;

// A copy that holds the stores but does not answer is never replaced: say so where the user
// looks, and leave with 1, as a start that did neither of the things asked of it. Standard
// error, and a notification, or a dialog when no notification server answers; a quit
// meanwhile ends it.
int tellNotResponding(const platform::SingleInstance& instance, bool reached)
{
    const QString title = QStringLiteral("Quillmar - Not Responding");
    const pid_t holder = instance.holder();
    QString body;
    if (!reached) {
        const QString where = instance.holderHost().isEmpty()
            ? QString()
            : QStringLiteral(" on %1").arg(instance.holderHost());
        body = holder > 0
            ? QStringLiteral("Quillmar is already running%1 but cannot be reached to show its "
                             "window. Use that Quillmar, or end it (process %2) first.")
                  .arg(where)
                  .arg(holder)
            : QStringLiteral("Quillmar is already running%1 but cannot be reached to show its "
                             "window. Use that Quillmar, or end it first.")
                  .arg(where);
    } else {
        body = holder > 0
            ? QStringLiteral("Quillmar is already running but not responding. Wait a moment and "
                             "start it again, or end the running Quillmar (process %1) first.")
                  .arg(holder)
            : QStringLiteral("Quillmar is already running but not responding. Wait a moment and "
                             "start it again, or end the running Quillmar first.");
    }
    std::fprintf(stderr, "%s\n", body.toLocal8Bit().constData());
    std::fflush(stderr);
    platform::Notification notification;
    notification.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    notification.title = title;
    notification.body = body;
    auto answered = std::make_shared<bool>(false);
    platform::NotificationCenter::system().add(
        notification, [answered, title, body](const QString& error) {
            *answered = true;
            if (error.isEmpty()) {
                platform::requestQuit();
                return;
            }
            platform::logOut(QStringLiteral("[Quillmar] No notification shown (%1): showing a "
                                            "dialog")
                                 .arg(error));
            auto* box = new QMessageBox(QMessageBox::Warning, title, body, QMessageBox::Ok);
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(box, &QMessageBox::finished, [] { platform::requestQuit(); });
            QTimer::singleShot(kUnansweredDialogMs, box, [box] {
                platform::logOut(QStringLiteral("[Quillmar] Nobody answered the dialog in %1 s: "
                                                "leaving")
                                     .arg(kUnansweredDialogMs / 1000));
                box->reject();
            });
            box->open();
        });
    // A notification server that never answers does not keep this start.
    QTimer::singleShot(5000, qApp, [answered] {
        if (!*answered) platform::requestQuit();
    });
    platform::runEventLoop();
    return 1;
}

} // namespace

// The composition root: every shared service is made here, once, and handed down.
int main(int argc, char* argv[])
{
    // A session may end the app while it is still starting: catch that before anything else.
    // (Before main only the dynamic loader runs; a signal then ends the process by its own
    // action, before anything has been written.)
    platform::catchTerminationSignals();
    platform::reportEngineAborts();
    // Without a display Qt aborts with advice to reinstall; say what is missing instead.
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    if ((platformName.isEmpty() || platformName.startsWith("xcb"))
        && !platform::X11Connection::displayAvailable()) {
        std::fprintf(stderr,
            "Quillmar needs an X11 display (or XWayland), and none could be opened: "
            "start it inside a graphical session.\n");
        return 1;
    }
    const auto app = platform::QtPlatformRequest::application<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAR_VERSION));
    // Outlines and focus rings that read in light and dark palettes.
    QApplication::setStyle(new KitStyle);
    // The installed menu entry: task switchers and notification servers find the icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmar"));
    // The windows' icon, also shown beside the name in the main window's toolbar.
    QApplication::setWindowIcon(ui::appIcon(ui::systemTeal()));
    // A wheel over a slider or a list of choices scrolls the page unless that control has the
    // keyboard focus.
    ScrollWheelGuard::install();
    // Closing the main or the settings window leaves the process in the tray.
    QApplication::setQuitOnLastWindowClosed(
        AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    platform::quitOnTerminationSignals();

    // One instance per user's stores: a second start, whatever its session, shows the running
    // one's main window.
    platform::SingleInstance instance(
        platform::SingleInstance::storesFolder(), platform::SingleInstance::runtimeFolder());
    switch (instance.claim([] { return platform::quitRequested(); })) {
    case platform::SingleInstance::Claim::claimed:
        break;
    case platform::SingleInstance::Claim::shownRunning:
    case platform::SingleInstance::Claim::quitRequested:
        return 0;
    case platform::SingleInstance::Claim::notResponding:
        return tellNotResponding(instance, true);
    case platform::SingleInstance::Claim::unreachable:
        return tellNotResponding(instance, false);
    case platform::SingleInstance::Claim::unavailable:
        std::fprintf(stderr,
            "Quillmar cannot tell whether it is already running, so it does not start: it "
            "needs its settings folder (%s) to be yours and closed to others' writes, on a file "
            "system that supports locks, and a folder only you can enter for its socket "
            "($XDG_RUNTIME_DIR, or $XDG_STATE_HOME/Quillmar/instance).\n",
            QFile::encodeName(platform::SingleInstance::storesFolder()).constData());
        return 1;
    }
    // A signal caught so far ends the start-up here: nothing has been read or started yet.
    if (platform::quitRequested()) {
        platform::logOut(QStringLiteral("[Quillmar] Exiting"));
        return 0;
    }
    WaylandSession::logStartupWarning();

    auto& store = platform::UserDefaults::standard();
    auto& clock = platform::Clock::system();
    auto& settings = UserSettings::shared();
    auto& devices = AudioDeviceService::shared();
    PromptSheet prompter;
    AppEvents events;
    platform::SystemAccessibilityQuery accessibility(prompter);
    Permissions permissions(platform::PermissionsBackend::system(), &accessibility);
    HotkeyService hotkeys(platform::GlobalShortcuts::shared(), settings, accessibility);
    PasteboardService pasteboard(settings, store, clock, platform::Clipboard::system(),
        platform::WindowFocus::system(), platform::KeyInjector::system(), accessibility);
    UpdateService updates(store, clock, prompter, platform::UrlOpener::system(),
        QStringLiteral(QUILLMAR_UPDATE_FEED_URL), QStringLiteral(QUILLMAR_VERSION));

    // Restores the stored profile before any window asks who is signed in. The desktop has no
    // sign-in provider, so no credential source is attached.
    auto& auth = AuthService::shared();
    AudioDiagnosticService audioCheck(devices, platform::AudioDeviceBackend::system(),
        platform::AudioCaptureFactory::system(), permissions, clock);
    auto loginItem = platform::XdgAutostartEntry::forCurrentUser();
    LaunchAtLogin launchAtLogin(settings, loginItem);
    const PageServices pages { settings, store, clock, prompter, platform::Clipboard::system(),
        events, devices, StatisticsService::shared(), DictionaryService::shared(),
        QuickPhrasesService::shared(), pasteboard, auth, audioCheck, auth, AdminService::shared(),
        platform::GlobalShortcuts::shared(), launchAtLogin };

    // From here on a failed save of a store or a recording is told to the user, once.
    SaveFailureNotice saveFailures(NotificationService::shared());
    saveFailures.watch(store);

    // A model's download is bounded by the size the catalogue gives it.
    WhisperService::shared().setDownloadLimit(&modelDownloadLimit);

    const auto makeSettingsWindow = [&] {
        auto& whisper = WhisperService::shared();
        return new SettingsView({ { settings, accessibility, launchAtLogin, clock,
                                      [&whisper](WhisperModelVariant variant) {
                                          return loadModelFor(whisper, variant);
                                      },
                                      [&whisper](WhisperModelVariant variant) {
                                          return whisper.isModelDownloaded(variant);
                                      },
                                      [&] { hotkeys.resetToDefaults(); },
                                      [&] { return microphoneAuthorized(permissions); } },
            AIService::shared(), hotkeys, platform::GlobalShortcuts::shared() });
    };

    AppDelegate::Environment environment {
        pages,
        permissions,
        [&]() -> std::unique_ptr<DictationControl> {
            TranscriptionViewModel::Services services { settings, WhisperService::shared(), hotkeys,
                pasteboard, devices, NotificationService::shared(), saveFailures,
                AIService::shared(), TextProcessor::shared(), StatisticsService::shared(),
                permissions, store, clock, platform::SystemSounds::system(),
                std::make_unique<AudioRecorder>(devices, platform::AudioDeviceBackend::system(),
                    platform::AudioCaptureFactory::system(), settings, permissions, clock,
                    AudioRecorder::defaultRecordingsFolder()) };
            return std::make_unique<TranscriptionViewModelControl>(
                std::make_unique<TranscriptionViewModel>(std::move(services)), devices);
        },
        [&](const QString& id) { devices.selectDevice(id); },
        [&] { updates.checkForUpdatesIfNeeded(); },
        [&] { return updates.checkForUpdates(); },
        makeSettingsWindow,
    };
    environment.hasUpdateFeed = updates.hasFeed();
    AppDelegate delegate(std::move(environment));
    // Nor is the tray set up, the history read or the model loaded for a quit already caught:
    // on a crowded machine they take seconds, and the quit would only have to stop them. The
    // loop then ends at its first turn, through the same quit work as ever.
    if (!platform::quitRequested()) {
        delegate.applicationDidFinishLaunching();
        // The clean-up's patterns, the user's vocabulary and shortcuts take tens of
        // milliseconds to compile: once the tray is up, on a worker, so that the first
        // dictation does not wait for them between result and paste.
        QTimer::singleShot(0, qApp, [] { TextProcessor::shared().compileInBackground(); });
    }
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &delegate,
        [&delegate] { delegate.showMainAppWindow(); });

    const int code = platform::runEventLoop();
    platform::logOut(QStringLiteral("[Quillmar] Exiting"));
    // A quit may come at any moment: the workers (pattern compiles, the model's load and
    // warm-up, a transcription, the machine reading, the history) end before anything they
    // touch is destroyed, here and in the static destructors after main. The speech engine's
    // work was stopped as the loop ended (it ends at the engine's next step, and a load still
    // queued does not start), so this waits for no computation.
    CompiledReplacements::pool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    // The history's last save ran on the way out, after the store's own try at quitting: a
    // change that still could not be written is logged now.
    store.saveUnsavedBeforeQuit();
    return code;
}
