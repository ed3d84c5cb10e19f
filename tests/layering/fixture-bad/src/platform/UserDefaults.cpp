#include "platform/UserDefaults.h"

#include <QSaveFile>

#include "settings/UserSettings.h"
