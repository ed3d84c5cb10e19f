#include "settings/UserSettings.h"

#include "platform/UserDefaults.h"
#include "ui/kit/Theme.h"
