#include "desktop/PasteboardService.h"

#include <QtWidgets/QApplication>

#include "settings/UserSettings.h"
