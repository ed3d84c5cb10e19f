#pragma once

#include <QTemporaryDir>

#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"
#include "support/MemorySecretStore.h"

// The real settings on a store in a temporary folder of their own, gone with the test. Rigs
// derive from it, so that the store exists before the parts they build on it.
struct TempSettings
{
    QTemporaryDir dir;
    platform::UserDefaults store { dir.path() };
    MemorySecretStore secrets;
    UserSettings settings { store, secrets };
};
