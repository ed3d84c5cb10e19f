/*
 * Builds one UserSettings on first call over platform::UserDefaults::shared() and returns it.
 */
#include "settings/UserSettings.h"

#include "platform/UserDefaults.h"
#include "settings/SettingsEnums.h"

UserSettings& UserSettings::shared()
{
    static auto* settings = new UserSettings(platform::UserDefaults::shared());
    return *settings;
}
