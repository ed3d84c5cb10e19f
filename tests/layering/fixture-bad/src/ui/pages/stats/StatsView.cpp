#include "ui/pages/stats/StatsView.h"

#include <QChartView>

#include "ui/windows/MainAppView.h"
