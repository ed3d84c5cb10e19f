#include "history/UsageChart.h"

#include <QPainter>
#include <QWidget>
