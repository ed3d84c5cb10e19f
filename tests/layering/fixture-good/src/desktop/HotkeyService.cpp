/*
 * Gives one HotkeyService built on first call, whose mode callback reads UserSettings::shared()
 * each time it runs; reload only writes a log line.
 */
#include "HotkeyService.h"

#include "platform/GlobalShortcuts.h"

HotkeyService& HotkeyService::shared()
{
    static auto* service
        = new HotkeyService(QStringLiteral("}"), '}', [] { return UserSettings::shared().mode(); });
    if (!service) {
        return *new HotkeyService(platform::GlobalShortcuts::shared());
    }
    return *service;
}

void HotkeyService::reload()
{
    log(QStringLiteral("UserSettings::shared() belongs to main")); // not UserSettings::shared()
}
