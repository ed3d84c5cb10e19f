#pragma once

#include <QWidget>

#include "ui/pages/admin/TimeRange.h"

class AdminService;
class ChartCard;
class MetricCard;
class QGridLayout;
class QVBoxLayout;

namespace platform {
class Clock;
}

class QAreaSeries;
class QChart;
class QLineSeries;

// The dashboard's overview: three figure cards, the user-growth chart and the ten newest
// activities. The time range is shown by the page's picker only; nothing here depends on it.
class OverviewSection : public QWidget
{
    Q_OBJECT
public:
    OverviewSection(AdminService& adminService, platform::Clock& clock, TimeRange timeRange,
        QWidget* parent = nullptr);

    QList<MetricCard*> metricCards() const { return m_cards; }
    QLineSeries* lineSeries() const { return m_line; }
    QAreaSeries* areaSeries() const { return m_area; }
    // The rows of the recent-activity panel.
    int recentActivityRows() const;
    QWidget* recentActivityPanel() const { return m_recentPanel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // One row of cards when they fit side by side, else one card under the other, so that
    // no figure is ever cut.
    void arrangeCards();
    void showStats();
    void showGrowth();
    void showRecentActivity();

    AdminService& m_admin;
    platform::Clock& m_clock;
    QList<MetricCard*> m_cards;
    QGridLayout* m_grid;
    bool m_cardsInRow = true;
    QChart* m_chart;
    QLineSeries* m_line;
    QAreaSeries* m_area;
    QWidget* m_recentPanel;
    QVBoxLayout* m_recentRows;
};
