#include "ui/app/AppDelegate.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include "desktop/HotkeyService.h"
#include "ui/kit/Theme.h"
#include "ui/overlay/RecordingOverlayView.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/settings/GeneralTab.h"
#include "ui/windows/MainAppView.h"
