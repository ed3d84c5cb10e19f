#include <QApplication>

#include "audio/AudioDeviceService.h"
#include "dictation/TranscriptionViewModel.h"
#include "settings/UserSettings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Prompter.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "ui/app/PromptSheet.h"
#include "dictation/TranscriptionViewModelControl.h"
#include "desktop/UpdateService.h"
#include "ui/app/AppDelegate.h"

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

    AppDelegate delegate(AppDelegate::Environment {
        UserSettings::shared(),
        platform::UserDefaults::standard(),
        platform::Clock::system(),
        platform::Prompter::shared(),
        [] {
            return std::make_unique<TranscriptionViewModelControl>(
                TranscriptionViewModel::createDefault(), AudioDeviceService::shared());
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
