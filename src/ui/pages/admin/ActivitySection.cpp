/*
 * Shows the admin service's whole recent-activity list as a scrolling column of ActivityRow
 * widgets, redrawn whenever the service signals recentActivityChanged.
 */
#include "ui/pages/admin/ActivitySection.h"

#include <QVBoxLayout>

#include "account/AdminService.h"
#include "ui/kit/PageScrollArea.h"
#include "ui/pages/admin/ActivityRow.h"

ActivitySection::ActivitySection(
    AdminService& adminService, platform::Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_admin(adminService)
    , m_clock(clock)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    outer->addWidget(page);
    m_content = page->content();
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    page->column()->addLayout(m_rows);
    page->column()->addStretch(1);
    // The direct call after connecting covers data that is already loaded.
    connect(&m_admin, &AdminService::recentActivityChanged, this, &ActivitySection::showActivity);
    showActivity();
}

int ActivitySection::rowCount() const
{
    return m_rows->count();
}

void ActivitySection::showActivity()
{
    // Rows are kept and refilled: a reload brings as many entries as before.
    const QList<UserActivity>& activities = m_admin.recentActivity();
    // Surplus rows are taken from the end and deleted with their layout items; e.g. 7 rows and 5
    // entries removes rows 6 and 7, then refills rows 1 to 5.
    while (m_rows->count() > activities.size()) {
        QLayoutItem* item = m_rows->takeAt(m_rows->count() - 1);
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < activities.size(); ++i) {
        // Existing rows are reused by position; any beyond the current count are appended,
        // parented to the scroll content.
        if (i < m_rows->count())
            static_cast<ActivityRow*>(m_rows->itemAt(int(i))->widget())->setActivity(activities[i]);
        else
            m_rows->addWidget(new ActivityRow(activities[i], m_clock, m_content));
    }
}
