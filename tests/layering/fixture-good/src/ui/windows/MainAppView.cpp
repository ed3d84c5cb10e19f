#include "ui/windows/MainAppView.h"

#include <QStackedWidget>

#include "dictation/DictationControl.h"
#include "ui/kit/Theme.h"
#include "ui/pages/history/HistoryView.h"
#include "ui/settings/GeneralTab.h"
