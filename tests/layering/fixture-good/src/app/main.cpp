/*
 * Creates the application, hands the shared settings, hotkey and statistics services to an
 * AppDelegate, then runs the event loop.
 */
#include <QApplication>

#include "desktop/HotkeyService.h"
#include "history/StatisticsService.h"
#include "settings/UserSettings.h"
#include "ui/app/AppDelegate.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppDelegate delegate(
        UserSettings::shared(), HotkeyService::shared(), StatisticsService::shared());
    return app.exec();
}
