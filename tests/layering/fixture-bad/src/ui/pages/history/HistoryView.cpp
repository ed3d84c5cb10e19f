/*
 * Builds a HistoryView that fetches StatisticsService::shared() itself into m_statistics.
 */
#include "ui/pages/history/HistoryView.h"

#include "history/StatisticsService.h"

HistoryView::HistoryView(QWidget* parent)
    : QWidget(parent)
    , m_statistics(StatisticsService::shared())
{ }
