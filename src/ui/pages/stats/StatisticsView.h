#pragma once

#include <optional>

#include <QWidget>

#include "history/StatisticsService.h"
#include "platform/KeyCombination.h"

class AllTimeStat;
class CardFrame;
class EmptyStateView;
class InsightRow;
class PeriodPicker;
class StatTile;
class StreakBanner;

// The Stats page: the streak, the figures of a chosen period as tiles and insights, the
// all-time totals and an invitation to start. It only reads; the period starts at
// "All Time" every time the page is built.
class StatisticsView : public QWidget
{
    Q_OBJECT
public:
    explicit StatisticsView(StatisticsService& statistics, QWidget* parent = nullptr);

    // The main shortcut the invitation names (none: the user cleared it); Ctrl+Shift+Space
    // until told.
    void setShortcut(const std::optional<platform::KeyCombination>& shortcut);

    StatsPeriod selectedPeriod() const { return m_period; }
    void setSelectedPeriod(StatsPeriod period);

    StreakBanner* streakBanner() const { return m_banner; }
    PeriodPicker* periodPicker() const { return m_picker; }
    StatTile* wordsTile() const { return m_words; }
    StatTile* timeSavedTile() const { return m_saved; }
    StatTile* speedTile() const { return m_speed; }
    StatTile* transcriptionsTile() const { return m_transcriptions; }
    InsightRow* typingInsight() const { return m_typingInsight; }
    InsightRow* speedInsight() const { return m_speedInsight; }
    InsightRow* transcriptionsInsight() const { return m_transcriptionsInsight; }
    QWidget* allTimeSection() const { return m_allTime; }
    AllTimeStat* allTimeWords() const { return m_allTimeWords; }
    AllTimeStat* allTimeSaved() const { return m_allTimeSaved; }
    AllTimeStat* allTimeSessions() const { return m_allTimeSessions; }
    EmptyStateView* emptyState() const { return m_empty; }

private:
    void refresh();

    StatisticsService& m_statistics;
    StatsPeriod m_period = StatsPeriod::allTime;
    StreakBanner* m_banner;
    PeriodPicker* m_picker;
    StatTile* m_words;
    StatTile* m_saved;
    StatTile* m_speed;
    StatTile* m_transcriptions;
    InsightRow* m_typingInsight;
    InsightRow* m_speedInsight;
    InsightRow* m_transcriptionsInsight;
    QWidget* m_allTime;
    AllTimeStat* m_allTimeWords;
    AllTimeStat* m_allTimeSaved;
    AllTimeStat* m_allTimeSessions;
    EmptyStateView* m_empty;
};
