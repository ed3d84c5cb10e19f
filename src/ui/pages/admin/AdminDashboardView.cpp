/*
 * Builds the admin dashboard as a fixed-width sidebar, a divider and a detail column holding a
 * toolbar over one section widget. Picking a sidebar row or calling setSelectedSection discards
 * the current section and builds the chosen one from the shared AdminService and clock; the search
 * text outlives the users section through a connection that copies it back. The time-range picker
 * only records its choice. Loads start on refresh clicks and on each show not caused by the window
 * system, and the sections update themselves from the service's change signals.
 */
#include "ui/pages/admin/AdminDashboardView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QListWidget>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

#include "account/AdminService.h"
#include "ui/kit/Divider.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/pages/admin/ActivitySection.h"
#include "ui/pages/admin/OverviewSection.h"
#include "ui/pages/admin/UsersSection.h"

namespace {

// One sidebar entry: the section it opens, its label and the symbol name for its icon.
struct Link
{
    AdminDashboardView::Section section;
    const char* label;
    const char* symbol;
};

// Order matters: the sidebar row index picks the entry here and setSelectedSection uses the
// Section value as the row, so entries must follow the enum's order.
constexpr Link kLinks[] = {
    { AdminDashboardView::Section::overview, "Overview", "chart.pie.fill" },
    { AdminDashboardView::Section::users, "Users", "person.2.fill" },
    { AdminDashboardView::Section::activity, "Activity", "clock.fill" },
};

} // namespace

AdminDashboardView::AdminDashboardView(
    AdminService& adminService, platform::Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_admin(adminService)
    , m_clock(clock)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    row->addWidget(new Divider(Qt::Vertical, this));
    auto* detailSide = new QWidget(this);
    m_detailColumn = new QVBoxLayout(detailSide);
    m_detailColumn->setContentsMargins(0, 0, 0, 0);
    m_detailColumn->setSpacing(0);
    m_detailColumn->addWidget(buildToolbar());
    m_detailColumn->addWidget(new Divider(this));
    row->addWidget(detailSide, 1);
    // The sidebar already exists here, which setSelectedSection needs because it sets the current
    // row.
    setSelectedSection(Section::overview);
}

QWidget* AdminDashboardView::buildSidebar()
{
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("adminSidebar"));
    side->setFixedWidth(150);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* title
        = new StyledLabel(QStringLiteral("Admin"), TextStyle::title3, NamedColor::primary, side);
    title->setWeight(QFont::Bold);
    column->addWidget(title);
    m_sidebar = new QListWidget(side);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(16, 16));
    // Both the list and its viewport skip background fill, so the sidebar shows its parent's
    // background.
    m_sidebar->viewport()->setAutoFillBackground(false);
    m_sidebar->setAutoFillBackground(false);
    const QColor accent = Theme::color(NamedColor::accent, palette());
    for (const Link& link : kLinks) {
        // The selected row sits on the highlight: its symbol turns to the highlighted text.
        const QString symbol = QString::fromLatin1(link.symbol);
        QIcon icon(ui::symbolPixmap(symbol, 16, accent));
        icon.addPixmap(ui::symbolPixmap(symbol, 16, palette().color(QPalette::HighlightedText)),
            QIcon::Selected);
        auto* item = new QListWidgetItem(icon, QString::fromLatin1(link.label), m_sidebar);
        item->setSizeHint(QSize(0, 30));
        // Stores the section on the item; selection itself goes through the row index.
        item->setData(Qt::UserRole, int(link.section));
    }
    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // currentRowChanged sends -1 when no row is current, which would index outside kLinks.
        if (row >= 0) setSelectedSection(kLinks[row].section);
    });
    column->addWidget(m_sidebar, 1);
    return side;
}

QWidget* AdminDashboardView::buildToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("adminToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addStretch(1);
    // The "Time Range" picker: one segment per range.
    auto* segments = new QWidget(bar);
    segments->setAccessibleName(QStringLiteral("Time Range"));
    segments->setToolTip(QStringLiteral("Time Range"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_ranges = new QButtonGroup(this);
    m_ranges->setExclusive(true);
    // Each button's id is its range's enum value, which setSelectedTimeRange uses to find the
    // segment again.
    for (const TimeRange range : allTimeRanges()) {
        auto* segment = new QToolButton(segments);
        segment->setText(rawValue(range));
        segment->setCheckable(true);
        // m_timeRange still holds its default here, so the week segment starts checked.
        segment->setChecked(range == m_timeRange);
        segment->setMinimumWidth(44);
        m_ranges->addButton(segment, int(range));
        segmentRow->addWidget(segment);
    }
    // idClicked comes only from clicks, so checking a segment from code does not route back here.
    connect(m_ranges, &QButtonGroup::idClicked, this,
        [this](int id) { setSelectedTimeRange(TimeRange(id)); });
    // A segmented look: one outlined strip, the chosen segment filled with the accent colour.
    const QPalette colours = palette();
    // Colours are read once from the palette when the toolbar is built; a later palette change
    // does not restyle the segments.
    segments->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid %1; padding: 3px 10px; background: %2; "
                       "color: %3; }"
                       "QToolButton:checked { background: %4; color: %5; border-color: %4; }")
            .arg(Theme::css(Theme::withOpacity(Theme::color(NamedColor::secondary, colours), 0.5)),
                Theme::css(Theme::color(NamedColor::controlBackground, colours)),
                Theme::css(Theme::color(NamedColor::primary, colours)),
                Theme::css(Theme::color(NamedColor::accent, colours)),
                Theme::css(colours.color(QPalette::HighlightedText))));
    row->addWidget(segments);

    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setIcon(
        ui::symbol(QStringLiteral("arrow.clockwise"), palette().color(QPalette::ButtonText)));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, &AdminDashboardView::reload);
    row->addWidget(m_refresh);
    return bar;
}

void AdminDashboardView::setSelectedTimeRange(TimeRange range)
{
    // Only the picker's selection: no figure depends on it and nothing reloads.
    m_timeRange = range;
    if (QAbstractButton* segment = m_ranges->button(int(range))) {
        const QSignalBlocker blocker(m_ranges);
        segment->setChecked(true);
    }
}

void AdminDashboardView::setSelectedSection(Section section)
{
    m_section = section;
    {
        // Blocked so that moving the current row does not call back into this method through
        // currentRowChanged and build the section twice.
        const QSignalBlocker blocker(m_sidebar);
        m_sidebar->setCurrentRow(int(section));
    }
    // The old section leaves the layout and is hidden now but deleted later, so a call made from
    // one of its own signals can return before it goes.
    if (m_detail) {
        m_detailColumn->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
    }
    switch (section) {
    case Section::overview:
        // The picker's range is handed over, though the overview section does not use it.
        m_detail = new OverviewSection(m_admin, m_clock, m_timeRange, this);
        break;
    case Section::users: {
        auto* users = new UsersSection(m_admin, m_clock, m_searchText, this);
        // Keeps the typed search so that a later users section opens with the same text.
        connect(users, &UsersSection::searchTextChanged, this,
            [this](const QString& text) { m_searchText = text; });
        m_detail = users;
        break;
    }
    case Section::activity:
        m_detail = new ActivitySection(m_admin, m_clock, this);
        break;
    }
    m_detailColumn->addWidget(m_detail, 1);
}

void AdminDashboardView::reload()
{
    // Set before loadData is called, so the flag is already on when the load begins.
    m_admin.setLoading(true);
    // Nothing waits for the load; the service outlives the page and publishes when done.
    QCoro::connect(m_admin.loadData(), &m_admin, [] {});
}

void AdminDashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only
    // shows the application causes, such as switching to this page, start a load.
    if (!event->spontaneous()) reload();
}
