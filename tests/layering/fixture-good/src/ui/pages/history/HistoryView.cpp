/*
 * Constructs a HistoryView from a DictationControl the caller hands in and a parent widget,
 * storing the control in m_dictation.
 */
#include "ui/pages/history/HistoryView.h"

#include <QChartView>
#include <QTableView>

#include "HistoryRow.h"
#include "dictation/DictationControl.h"
#include "history/StatisticsService.h"
#include "ui/kit/Theme.h"
#include "ui/pages/history/HistoryRow.h"

HistoryView::HistoryView(DictationControl& dictation, QWidget* parent)
    : QWidget(parent)
    , m_dictation(dictation)
{ }
