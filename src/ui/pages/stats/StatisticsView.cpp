/*
 * Builds the Stats page inside a scroll area and keeps it in step with StatisticsService. The page
 * stacks, in order, a heading, the streak banner, the period picker, a two-by-two grid of tiles,
 * an insights card, an all-time section and an empty-state invitation. Every figure shown is
 * written by refresh, which re-reads the service and decides what is visible. refresh runs once at
 * the end of construction, again on each listed service signal and again after each period change.
 * A click on the picker reaches setSelectedPeriod, which stores the period, mirrors it back into
 * the picker and redraws.
 */
#include "ui/pages/stats/StatisticsView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/PageHeading.h"
#include "ui/kit/PageScrollArea.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/stats/AllTimeStat.h"
#include "ui/pages/stats/InsightRow.h"
#include "ui/pages/stats/PeriodPicker.h"
#include "ui/pages/stats/StatTile.h"
#include "ui/pages/stats/StatsText.h"
#include "ui/pages/stats/StreakBanner.h"
#include "desktop/HotkeyService.h"
#include "desktop/LinuxWording.h"

namespace {

// Wraps a Divider in a holder whose layout has a 52-pixel left margin, so the rule between insight
// rows starts inset from the card's left edge and runs to its right edge.
QWidget* insetDivider(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(52, 0, 0, 0);
    row->addWidget(new Divider(holder));
    return holder;
}

} // namespace

StatisticsView::StatisticsView(StatisticsService& statistics, QWidget* parent)
    : QWidget(parent)
    , m_statistics(statistics)
{
    setObjectName(QStringLiteral("statisticsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    layout->addWidget(page);
    QWidget* content = page->content();
    QVBoxLayout* column = page->column();

    column->addLayout(
        pageheading::titled(tr("Your Stats"), tr("Track your voice productivity"), content));

    m_banner = new StreakBanner(content);
    column->addWidget(m_banner);

    m_picker = new PeriodPicker(content);
    column->addWidget(m_picker);
    // The picker's own clicks go through setSelectedPeriod, the same path a caller uses, so both
    // end in one refresh.
    connect(m_picker, &PeriodPicker::periodChanged, this, &StatisticsView::setSelectedPeriod);

    // Words and time saved fill the top row, speed and transcriptions the bottom row. Equal
    // stretch on both columns gives each column half the width.
    auto* tiles = new QGridLayout;
    tiles->setVerticalSpacing(16);
    tiles->setHorizontalSpacing(12);
    m_words = new StatTile(
        tr("Words Dictated"), QStringLiteral("text.quote"), NamedColor::blue, content);
    m_saved = new StatTile(
        tr("Time Saved"), QStringLiteral("clock.arrow.circlepath"), NamedColor::green, content);
    m_speed = new StatTile(
        tr("Speaking Speed"), QStringLiteral("gauge.with.needle"), NamedColor::orange, content);
    m_transcriptions
        = new StatTile(tr("Transcriptions"), QStringLiteral("waveform"), NamedColor::teal, content);
    tiles->addWidget(m_words, 0, 0);
    tiles->addWidget(m_saved, 0, 1);
    tiles->addWidget(m_speed, 1, 0);
    tiles->addWidget(m_transcriptions, 1, 1);
    tiles->setColumnStretch(0, 1);
    tiles->setColumnStretch(1, 1);
    column->addLayout(tiles);

    auto* insights = new QVBoxLayout;
    insights->setSpacing(16);
    insights->addWidget(
        new StyledLabel(tr("Insights"), TextStyle::headline, NamedColor::primary, content));
    auto* card = new CardFrame(content);
    card->body()->setContentsMargins(0, 0, 0, 0);
    card->body()->setSpacing(0);
    m_typingInsight = new InsightRow(QStringLiteral("keyboard"), tr("Typing time saved"), card);
    // Only this detail is fixed here; refresh rewrites the details of the other two rows every
    // time.
    m_typingInsight->setDetail(tr("Based on 40 WPM average typing speed"));
    m_speedInsight = new InsightRow(QStringLiteral("bolt.fill"), tr("Your speaking speed"), card);
    m_transcriptionsInsight = new InsightRow(
        QStringLiteral("chart.line.uptrend.xyaxis"), tr("Total transcriptions"), card);
    card->body()->addWidget(m_typingInsight);
    card->body()->addWidget(insetDivider(card));
    card->body()->addWidget(m_speedInsight);
    card->body()->addWidget(insetDivider(card));
    card->body()->addWidget(m_transcriptionsInsight);
    insights->addWidget(card);
    column->addLayout(insights);

    // The all-time heading and totals sit in one widget so refresh can show or hide them as a
    // unit.
    m_allTime = new QWidget(content);
    m_allTime->setObjectName(QStringLiteral("allTimeSection"));
    auto* allTime = new QVBoxLayout(m_allTime);
    allTime->setContentsMargins(0, 0, 0, 0);
    allTime->setSpacing(12);
    allTime->addWidget(new StyledLabel(
        tr("All-Time Totals"), TextStyle::headline, NamedColor::primary, m_allTime));
    auto* totals = new CardFrame(m_allTime);
    totals->body()->setContentsMargins(16, 16, 16, 16);
    auto* totalsRow = new QHBoxLayout;
    totalsRow->setSpacing(16);
    m_allTimeWords = new AllTimeStat(tr("Words"), totals);
    m_allTimeSaved = new AllTimeStat(tr("Saved"), totals);
    m_allTimeSessions = new AllTimeStat(tr("Sessions"), totals);
    totalsRow->addWidget(m_allTimeWords);
    totalsRow->addWidget(m_allTimeSaved);
    totalsRow->addWidget(m_allTimeSessions);
    totals->body()->addLayout(totalsRow);
    allTime->addWidget(totals);
    column->addWidget(m_allTime);

    m_empty = new EmptyStateView(
        QStringLiteral("mic.badge.plus"), tr("Start Dictating"), QString(), content);
    m_empty->setObjectName(QStringLiteral("statsEmptyState"));
    // This must come after m_empty is created, because setShortcut writes into it. The
    // push-to-talk default fills the message until a caller passes the real shortcut.
    setShortcut(HotkeyService::defaultCombination(HotkeyService::pushToTalk));
    m_empty->setCompact(true);
    m_empty->setSymbolPoints(40);
    m_empty->layout()->setContentsMargins(40, 40, 40, 40);
    column->addWidget(m_empty);
    column->addStretch(1);

    // Every published figure redraws the page, as a dictation finishing while it is shown.
    for (const auto signal : { &StatisticsService::totalDictatedWordsChanged,
             &StatisticsService::totalDictationTimeChanged,
             &StatisticsService::totalSavedMinutesChanged, &StatisticsService::averageWPMChanged,
             &StatisticsService::totalTranscriptionsChanged,
             &StatisticsService::todayDictatedWordsChanged,
             &StatisticsService::todaySavedMinutesChanged, &StatisticsService::streakDaysChanged })
        connect(&m_statistics, signal, this, &StatisticsView::refresh);
    // Fills every figure before any service signal arrives, so the page never shows blank tiles.
    refresh();
}

// PeriodPicker::setPeriod does not emit periodChanged, so calling it from the periodChanged
// handler cannot loop.
void StatisticsView::setSelectedPeriod(StatsPeriod period)
{
    m_period = period;
    m_picker->setPeriod(period);
    refresh();
}

void StatisticsView::refresh()
{
    const qint64 streak = m_statistics.streakDays();
    // A streak of zero or less hides the banner. Its days are still written, so it is already
    // current if it becomes visible again.
    m_banner->setVisible(streak >= 1);
    m_banner->setDays(streak);

    const PeriodStats figures = m_statistics.stats(m_period);
    // Tiles use the compact count: 1500 words reads "1.5K".
    m_words->setValue(statstext::count(figures.words));
    m_saved->setValue(formatTimeSaved(figures.savedMinutes));
    m_speed->setValue(statstext::wordsPerMinute(figures.wordsPerMinute));
    m_transcriptions->setValue(statstext::count(figures.transcriptions));

    m_typingInsight->setValue(formatTimeSaved(figures.savedMinutes));
    // A speed of zero means nothing was dictated in the period. The row then shows a dash and a
    // prompt instead of "0 WPM".
    const bool hasSpeed = figures.wordsPerMinute > 0;
    m_speedInsight->setDetail(hasSpeed ? tr("Words per minute while dictating")
                                       : tr("Start dictating to see your speed"));
    m_speedInsight->setValue(
        hasSpeed ? statstext::wordsPerMinute(figures.wordsPerMinute) : QStringLiteral("—"));
    m_transcriptionsInsight->setDetail(
        m_period == StatsPeriod::today ? tr("Transcriptions today") : tr("In selected period"));
    // This row prints the plain number, so 1500 transcriptions reads "1500" here while the tile
    // shows "1.5K".
    m_transcriptionsInsight->setValue(QString::number(figures.transcriptions));

    // The section is hidden while All Time is selected. Its values come from the service's
    // lifetime totals whatever the period.
    m_allTime->setVisible(m_period != StatsPeriod::allTime);
    m_allTimeWords->setValue(statstext::count(m_statistics.totalDictatedWords()));
    m_allTimeSaved->setValue(statstext::timeSavedCompact(m_statistics.totalSavedMinutes()));
    m_allTimeSessions->setValue(statstext::count(m_statistics.totalTranscriptions()));

    // The invitation depends only on lifetime transcriptions. A period with no activity still
    // shows zeros without it once anything was ever transcribed.
    m_empty->setVisible(m_statistics.totalTranscriptions() == 0);
}

void StatisticsView::setShortcut(const std::optional<platform::KeyCombination>& shortcut)
{
    // The icon and title are passed again with the message and match those given at construction.
    // Only the message text depends on the shortcut.
    m_empty->setContent(QStringLiteral("mic.badge.plus"), tr("Start Dictating"),
        LinuxWording::text(
            u"Press ⌃⇧Space to record your first transcription and start tracking your stats.",
            shortcut));
}
