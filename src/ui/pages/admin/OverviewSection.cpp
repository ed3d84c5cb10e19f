/*
 * Builds the overview section inside a scroll area: three metric cards in a grid, an area chart of
 * user growth and a panel of the ten newest activities. The constructor connects the service's
 * three change signals to their own refresh methods and calls all three once, so the section shows
 * whatever is already loaded and follows later loads. Cards are filled by index (0 total users, 1
 * active users, 2 transcriptions), so showStats depends on the order they are created in. Each
 * resize decides between a row of cards and a single column.
 */
#include "ui/pages/admin/OverviewSection.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include "account/AdminService.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/PageScrollArea.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Theme.h"
#include "ui/pages/admin/ActivityRow.h"
#include "ui/pages/admin/ChartCard.h"
#include "ui/pages/admin/MetricCard.h"

namespace {

// Change-line text; e.g. n = 3 gives "+3 today".
QString today(qint64 n)
{
    return QStringLiteral("+") + QString::number(n) + QStringLiteral(" today");
}

} // namespace

OverviewSection::OverviewSection(
    AdminService& adminService, platform::Clock& clock, TimeRange, QWidget* parent)
    : QWidget(parent)
    , m_admin(adminService)
    , m_clock(clock)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    outer->addWidget(page);
    QVBoxLayout* column = page->column();
    QWidget* content = page->content();

    m_grid = new QGridLayout;
    m_grid->setVerticalSpacing(16);
    // The active-users card keeps its fixed change text "Today", because showStats sets only that
    // card's value.
    m_cards = {
        new MetricCard(QStringLiteral("Total Users"), {}, {}, QStringLiteral("person.2.fill"),
            NamedColor::blue, content),
        new MetricCard(QStringLiteral("Active Users"), {}, QStringLiteral("Today"),
            QStringLiteral("person.fill.checkmark"), NamedColor::green, content),
        new MetricCard(QStringLiteral("Transcriptions"), {}, {}, QStringLiteral("waveform"),
            NamedColor::teal, content),
    };
    for (int i = 0; i < m_cards.size(); ++i) {
        m_grid->addWidget(m_cards[i], 0, i);
        m_grid->setColumnStretch(i, 1);
    }
    column->addLayout(m_grid);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    // The line draws the edge, and the area fills under its own upper series, which showGrowth
    // gives the same points; with no lower series the area reaches down to zero.
    m_line = new QLineSeries(m_chart);
    m_line->setName(QStringLiteral("Users"));
    auto* upper = new QLineSeries(m_chart);
    m_area = new QAreaSeries(upper);
    m_area->setName(QStringLiteral("Users"));
    const QColor teal = Theme::color(NamedColor::teal, palette());
    m_line->setPen(QPen(teal, 2));
    m_area->setPen(Qt::NoPen);
    m_area->setBrush(Theme::withOpacity(teal, 0.2));
    // The area is added first so the line is drawn over it.
    m_chart->addSeries(m_area);
    m_chart->addSeries(m_line);
    auto* dates = new QDateTimeAxis(m_chart);
    dates->setFormat(QStringLiteral("MMM d"));
    dates->setTitleText(QStringLiteral("Date"));
    auto* counts = new QValueAxis(m_chart);
    counts->setLabelFormat(QStringLiteral("%d"));
    counts->setTitleText(QStringLiteral("Users"));
    const QColor labels = Theme::color(NamedColor::secondary, palette());
    for (QAbstractAxis* axis :
        { static_cast<QAbstractAxis*>(dates), static_cast<QAbstractAxis*>(counts) }) {
        axis->setLabelsColor(labels);
        axis->setTitleBrush(labels);
        axis->setGridLineColor(Theme::withOpacity(labels, 0.25));
        axis->setLinePenColor(Theme::withOpacity(labels, 0.5));
    }
    m_chart->addAxis(dates, Qt::AlignBottom);
    m_chart->addAxis(counts, Qt::AlignLeft);
    // Axes are attached only after they are added to the chart, and each series gets both so its
    // points map onto the date and count scales.
    for (QAbstractSeries* series :
        { static_cast<QAbstractSeries*>(m_area), static_cast<QAbstractSeries*>(m_line) }) {
        series->attachAxis(dates);
        series->attachAxis(counts);
    }
    auto* view = new QChartView(m_chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    // ChartCard reparents the view and fixes its height at 200.
    column->addWidget(new ChartCard(QStringLiteral("User Growth"), view, content));

    auto* panel = new CardFrame(QStringLiteral("Recent Activity"), content);
    panel->setObjectName(QStringLiteral("recentActivity"));
    panel->body()->setContentsMargins(16, 16, 16, 16);
    m_recentPanel = panel;
    m_recentRows = new QVBoxLayout;
    m_recentRows->setSpacing(0);
    panel->body()->addLayout(m_recentRows);
    column->addWidget(panel);
    column->addStretch(1);

    connect(&m_admin, &AdminService::statsChanged, this, &OverviewSection::showStats);
    connect(&m_admin, &AdminService::userGrowthDataChanged, this, &OverviewSection::showGrowth);
    connect(
        &m_admin, &AdminService::recentActivityChanged, this, &OverviewSection::showRecentActivity);
    showStats();
    showGrowth();
    showRecentActivity();
}

void OverviewSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeCards();
}

void OverviewSection::arrangeCards()
{
    // Width needed for a row: a fixed 48, the grid spacing between cards and each card's minimum
    // width; e.g. spacing 10 and minimums of 150 give 48 + 20 + 450 = 518, so the widget must be
    // at least 538 wide.
    int needed = 48 + m_grid->horizontalSpacing() * int(m_cards.size() - 1);
    for (MetricCard* card : m_cards)
        needed += card->minimumSizeHint().width();
    // Room for the scroll bar, so the choice does not flip when it comes and goes.
    const bool inRow = width() - 20 >= needed;
    // Nothing moves unless the choice flips; m_cardsInRow starts true, matching the row built in
    // the constructor.
    if (inRow == m_cardsInRow) return;
    m_cardsInRow = inRow;
    for (MetricCard* card : m_cards)
        m_grid->removeWidget(card);
    for (int i = 0; i < m_cards.size(); ++i) {
        m_grid->addWidget(m_cards[i], inRow ? 0 : i, inRow ? i : 0);
        // In a column only column 0 stretches; columns 1 and 2 get stretch 0 and hold no cards.
        m_grid->setColumnStretch(i, inRow || i == 0 ? 1 : 0);
    }
}

int OverviewSection::recentActivityRows() const
{
    return m_recentRows->count();
}

void OverviewSection::showStats()
{
    const DashboardStats& stats = m_admin.stats();
    m_cards[0]->setValue(QString::number(stats.totalUsers));
    m_cards[0]->setChange(today(stats.newUsersToday));
    m_cards[1]->setValue(QString::number(stats.activeUsersToday));
    m_cards[2]->setValue(formatCompactNumber(stats.totalTranscriptions));
    m_cards[2]->setChange(today(stats.transcriptionsToday));
}

void OverviewSection::showGrowth()
{
    QList<QPointF> points;
    qint64 high = 0;
    for (const DataPoint& point : m_admin.userGrowthData()) {
        points.append(QPointF(double(point.date.toMSecsSinceEpoch()), double(point.count)));
        // Largest count, used for the value axis; it stays 0 when there are no points.
        high = std::max(high, point.count);
    }
    m_line->replace(points);
    // The area's upper series gets the same points so the fill follows the line exactly.
    m_area->upperSeries()->replace(points);
    const auto axes = m_chart->axes();
    // With no points the series are emptied but the axes keep their earlier ranges.
    if (points.isEmpty()) return;
    for (QAbstractAxis* axis : axes) {
        if (auto* dates = qobject_cast<QDateTimeAxis*>(axis)) {
            // The range runs from the first point to the last, which assumes the service delivers
            // points in date order.
            dates->setRange(QDateTime::fromMSecsSinceEpoch(qint64(points.first().x())),
                QDateTime::fromMSecsSinceEpoch(qint64(points.last().x())));
            dates->setTickCount(5);
        } else if (auto* counts = qobject_cast<QValueAxis*>(axis)) {
            // From zero, as an area chart reads: the area stands on the axis.
            counts->setRange(0, double(high));
            // Rounds the range outward to tidy tick values, so the top can sit above the highest
            // count.
            counts->applyNiceNumbers();
        }
    }
}

void OverviewSection::showRecentActivity()
{
    // Rows are kept and refilled: a reload brings as many entries as before.
    const QList<UserActivity>& activities = m_admin.recentActivity();
    // Capped at ten: e.g. 25 entries show the first 10, while 4 entries show all 4.
    const qsizetype shown = std::min<qsizetype>(10, activities.size());
    // Surplus rows come off the end and are deleted with their layout items; existing rows are
    // refilled by position, and missing ones are appended inside the panel.
    while (m_recentRows->count() > shown) {
        QLayoutItem* item = m_recentRows->takeAt(m_recentRows->count() - 1);
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < shown; ++i) {
        if (i < m_recentRows->count())
            static_cast<ActivityRow*>(m_recentRows->itemAt(int(i))->widget())
                ->setActivity(activities[i]);
        else
            m_recentRows->addWidget(new ActivityRow(activities[i], m_clock, m_recentPanel));
    }
}
