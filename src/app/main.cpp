#include <QApplication>

#include "audio/AudioDeviceService.h"
#include "dictation/TranscriptionViewModel.h"
#include "dictation/UserSettings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Prompter.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "shell/NotificationService.h"
#include "shell/PromptSheet.h"
#include "shell/SaveFailureNotice.h"
#include "shell/TranscriptionViewModelControl.h"
#include "shell/UpdateService.h"
#include "ui/AppDelegate.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAR_VERSION));
    // Closing the main or the settings window leaves the process in the tray.
    QApplication::setQuitOnLastWindowClosed(
        AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    platform::quitOnTerminationSignals();

    // Alerts of every service open as message boxes from here on.
    PromptSheet prompter;
    platform::Prompter::install(&prompter);

    // From here on a failed save of a store or a recording is told to the user, once.
    SaveFailureNotice saveFailures(NotificationService::shared());
    saveFailures.watch(platform::UserDefaults::standard());

    AppDelegate delegate(AppDelegate::Environment {
        UserSettings::shared(),
        platform::UserDefaults::standard(),
        platform::Clock::system(),
        platform::Prompter::shared(),
        [&saveFailures] {
            return std::make_unique<TranscriptionViewModelControl>(
                TranscriptionViewModel::createDefault(saveFailures), AudioDeviceService::shared());
        },
        [](const QString& id) { AudioDeviceService::shared().selectDevice(id); },
        [] { UpdateService::shared().checkForUpdatesIfNeeded(); },
        [] { return UpdateService::shared().checkForUpdates(); },
    });
    delegate.applicationDidFinishLaunching();

    const int code = QApplication::exec();
    platform::Prompter::install(nullptr);
    platform::logOut(QStringLiteral("[Quillmar] Exiting"));
    return code;
}
