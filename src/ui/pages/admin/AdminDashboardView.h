#pragma once

#include <QWidget>

#include "ui/pages/admin/TimeRange.h"

class AdminService;
class QButtonGroup;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace platform {
class Clock;
}

// The administrator dashboard: its own sidebar (Overview, Users, Activity), a time-range
// picker and a refresh button over the chosen section. It asks the service for a load each
// time it comes on screen and on every refresh; figures change in place when the load ends.
class AdminDashboardView : public QWidget
{
    Q_OBJECT
public:
    enum class Section { overview, users, activity };

    AdminDashboardView(
        AdminService& adminService, platform::Clock& clock, QWidget* parent = nullptr);

    TimeRange selectedTimeRange() const { return m_timeRange; }
    void setSelectedTimeRange(TimeRange range);
    QString searchText() const { return m_searchText; }
    Section selectedSection() const { return m_section; }
    void setSelectedSection(Section section);
    // The section shown in the detail column.
    QWidget* detail() const { return m_detail; }
    QToolButton* refreshButton() const { return m_refresh; }
    QListWidget* sidebar() const { return m_sidebar; }

    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildToolbar();

    AdminService& m_admin;
    platform::Clock& m_clock;
    TimeRange m_timeRange = TimeRange::week;
    QString m_searchText;
    Section m_section = Section::overview;
    QListWidget* m_sidebar = nullptr;
    QButtonGroup* m_ranges = nullptr;
    QToolButton* m_refresh = nullptr;
    QVBoxLayout* m_detailColumn = nullptr;
    QWidget* m_detail = nullptr;
};
