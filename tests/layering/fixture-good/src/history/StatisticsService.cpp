#include "history/StatisticsService.h"

#include <QPainter>
#include <QtCore/QDateTime>

#include "platform/UserDefaults.h"
#include "settings/UserSettings.h"

// A store that needs a widget would break the core library; it draws with QPainter only.
