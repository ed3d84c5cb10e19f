/*
 * Declares the section that lists every activity-feed entry, with a row count reporting how many
 * rows are shown.
 */
#pragma once

#include <QWidget>

class AdminService;
class QVBoxLayout;

namespace platform {
class Clock;
}

// Every entry of the activity feed, newest first.
class ActivitySection : public QWidget
{
    Q_OBJECT
public:
    ActivitySection(AdminService& adminService, platform::Clock& clock, QWidget* parent = nullptr);

    int rowCount() const;

private:
    void showActivity();

    AdminService& m_admin;
    platform::Clock& m_clock;
    QWidget* m_content;
    QVBoxLayout* m_rows;
};
