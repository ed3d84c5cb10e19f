#include "ui/pages/home/HomeView.h"

#include "dictation/DictationControl.h"
#include "ui/kit/Theme.h"
#include "ui/pages/history/HistoryView.h"
