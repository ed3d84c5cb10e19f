/*
 * Exercises the statistics page and its text helpers. Data-driven slots check count abbreviation,
 * time-saved text and the streak banner on their own. The other slots build a StatisticsView over
 * a statistics service. That service is either the fixture's own, fed through record calls while
 * the fake clock is moved, or a new one read from a JSON record written straight into the store.
 * The page must start at all time on each visit, write nothing by itself, and redraw when a
 * dictation is recorded.
 */
#include <memory>

#include <QAbstractButton>
#include <QTest>

#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/pages/stats/AllTimeStat.h"
#include "ui/pages/stats/InsightRow.h"
#include "ui/pages/stats/PeriodPicker.h"
#include "ui/pages/stats/StatTile.h"
#include "ui/pages/stats/StatisticsView.h"
#include "ui/pages/stats/StatsText.h"
#include "ui/pages/stats/StreakBanner.h"

namespace {

// A statistics record as stored, for figures too large to record one dictation at a time.
std::unique_ptr<StatisticsService> storedStatistics(
    PageFixture& fixture, qint64 words, double seconds, qint64 transcriptions)
{
    // The record holds totals only: no daily entries and a streak of zero.
    const QByteArray record = QStringLiteral(R"({"totalWords":%1,"totalDictationSeconds":%2,)"
                                             R"("totalTranscriptions":%3,"dailyStats":{},)"
                                             R"("streakDays":0})")
                                  .arg(words)
                                  .arg(seconds)
                                  .arg(transcriptions)
                                  .toUtf8();
    // The record is written under the service's key before construction, so the new service reads
    // it.
    fixture.store.setData(StatisticsService::statsKey, record);
    // A separate service from fixture.statistics; the caller keeps it alive while its page exists.
    return std::make_unique<StatisticsService>(fixture.store, fixture.clock);
}

} // namespace

// The Stats page: its figures as text, the streak banner, the period and what each period
// shows, and that it follows the store.
class TestStatisticsView : public QObject
{
    Q_OBJECT
private slots:
    // From 1000 up, counts get one decimal and K: 12345 gives 12.3K. There is no larger unit, so a
    // million reads 1000.0K.
    void countText_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1.0K";
        QTest::newRow("1500") << qint64(1500) << "1.5K";
        QTest::newRow("12345") << qint64(12345) << "12.3K";
        QTest::newRow("a million has no larger unit") << qint64(1000000) << "1000.0K";
    }
    void countText()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(statstext::count(n), expected);
    }

    // Under a minute, the time is shown in seconds: 0.999 min is 59.94 s, which rounds to 60 sec.
    // From 60 minutes on, hours and minutes are shown with the minutes truncated: 125.9 gives 2h
    // 5m. The compact form drops a zero minutes part, so 60 is "1h" compact and "1h 0m" in full.
    // 2.5 rounds half to even, to 2 min.
    void timeSavedCompact_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<QString>("full");
        QTest::newRow("0") << 0.0 << "0 sec"
                           << "0 sec";
        QTest::newRow("0.25") << 0.25 << "15 sec"
                              << "15 sec";
        QTest::newRow("just below a minute") << 0.999 << "60 sec"
                                             << "60 sec";
        QTest::newRow("1") << 1.0 << "1 min"
                           << "1 min";
        QTest::newRow("half to even") << 2.5 << "2 min"
                                      << "2 min";
        QTest::newRow("59.7") << 59.7 << "60 min"
                              << "60 min";
        QTest::newRow("60 drops the zero minutes") << 60.0 << "1h"
                                                   << "1h 0m";
        QTest::newRow("120") << 120.0 << "2h"
                             << "2h 0m";
        QTest::newRow("125.9") << 125.9 << "2h 5m"
                               << "2h 5m";
    }
    void timeSavedCompact()
    {
        QFETCH(double, minutes);
        QFETCH(QString, compact);
        QFETCH(QString, full);
        QCOMPARE(statstext::timeSavedCompact(minutes), compact);
        QCOMPARE(formatTimeSaved(minutes), full);
    }

    // At most seven dots are shown, and the rest go into the extra text: 8 days gives +1 and 30
    // gives +23. Only a single day has its own subtitle.
    void streakBanner_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("dots");
        QTest::addColumn<QString>("extra");
        QTest::newRow("1") << qint64(1) << "1 Day Streak"
                           << "Great start! Keep going tomorrow." << 1 << "";
        QTest::newRow("2") << qint64(2) << "2 Day Streak"
                           << "You're on a roll!" << 2 << "";
        QTest::newRow("7") << qint64(7) << "7 Day Streak"
                           << "You're on a roll!" << 7 << "";
        QTest::newRow("8") << qint64(8) << "8 Day Streak"
                           << "You're on a roll!" << 7 << "+1";
        QTest::newRow("30") << qint64(30) << "30 Day Streak"
                            << "You're on a roll!" << 7 << "+23";
    }
    void streakBanner()
    {
        QFETCH(qint64, days);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(int, dots);
        QFETCH(QString, extra);
        StreakBanner banner;
        banner.setDays(days);
        QCOMPARE(banner.titleText(), title);
        QCOMPARE(banner.subtitleText(), subtitle);
        QCOMPARE(banner.dotCount(), dots);
        QCOMPARE(banner.extraText(), extra);
    }

    void streakFromRecordedDays()
    {
        PageFixture fixture;
        const QDateTime today = fixture.clock.now();
        // One dictation on each of three consecutive days. daysAgo ends at 0, leaving the clock at
        // today.
        for (int daysAgo = 2; daysAgo >= 0; --daysAgo) {
            fixture.clock.setNow(today.addDays(-daysAgo));
            fixture.statistics.record("one two", 1.0);
        }
        StatisticsView page(fixture.statistics);
        QVERIFY(!page.streakBanner()->isHidden());
        QCOMPARE(page.streakBanner()->titleText(), QString("3 Day Streak"));
    }

    void nothingRecorded()
    {
        PageFixture fixture;
        // Constructing the page must add no stored keys.
        const QStringList before = fixture.storedKeys();
        StatisticsView page(fixture.statistics);
        QCOMPARE(fixture.storedKeys(), before);
        QCOMPARE(page.selectedPeriod(), StatsPeriod::allTime);
        QVERIFY(page.periodPicker()->segment(StatsPeriod::allTime)->isChecked());
        QVERIFY(page.streakBanner()->isHidden());
        QCOMPARE(page.wordsTile()->value(), QString("0"));
        QCOMPARE(page.timeSavedTile()->value(), QString("0 sec"));
        QCOMPARE(page.speedTile()->value(), QString("0 WPM"));
        QCOMPARE(page.transcriptionsTile()->value(), QString("0"));
        QCOMPARE(page.speedInsight()->detail(), QString("Start dictating to see your speed"));
        // With no speed recorded, the insight shows a dash instead of 0 WPM.
        QCOMPARE(page.speedInsight()->value(), QString("—"));
        QVERIFY(!page.emptyState()->isHidden());
        QVERIFY(page.allTimeSection()->isHidden());

        // Any period other than all time also shows the all-time section.
        page.periodPicker()->segment(StatsPeriod::month)->click();
        QCOMPARE(page.selectedPeriod(), StatsPeriod::month);
        QVERIFY(!page.allTimeSection()->isHidden());
        QCOMPARE(page.allTimeWords()->value(), QString("0"));
        QCOMPARE(page.allTimeSaved()->value(), QString("0 sec"));
        QCOMPARE(page.allTimeSessions()->value(), QString("0"));
        QCOMPARE(page.transcriptionsInsight()->detail(), QString("In selected period"));
    }

    void everyVisitStartsAtAllTime()
    {
        PageFixture fixture;
        {
            StatisticsView first(fixture.statistics);
            // The period chosen on one page is not carried over to the next.
            first.setSelectedPeriod(StatsPeriod::week);
        }
        StatisticsView second(fixture.statistics);
        QCOMPARE(second.selectedPeriod(), StatsPeriod::allTime);
    }

    void earlierDictationsButNoneToday()
    {
        PageFixture fixture;
        const QDateTime today = fixture.clock.now();
        fixture.clock.setNow(today.addDays(-3));
        fixture.statistics.record("a few words here", 4.0);
        fixture.clock.setNow(today);
        StatisticsView page(fixture.statistics);
        // Today holds nothing, yet the empty state stays hidden because dictations exist overall.
        page.setSelectedPeriod(StatsPeriod::today);
        QCOMPARE(page.wordsTile()->value(), QString("0"));
        QCOMPARE(page.transcriptionsInsight()->detail(), QString("Transcriptions today"));
        QCOMPARE(page.transcriptionsInsight()->value(), QString("0"));
        QVERIFY(page.emptyState()->isHidden());
        // This week still holds them.
        page.setSelectedPeriod(StatsPeriod::week);
        QCOMPARE(page.wordsTile()->value(), QString("4"));
    }

    void largeCountsOnTileAndInsight()
    {
        PageFixture fixture;
        const auto statistics = storedStatistics(fixture, 400, 180, 1500);
        StatisticsView page(*statistics);
        // The tile abbreviates 1500 to 1.5K, while the insight shows the full number.
        QCOMPARE(page.transcriptionsTile()->value(), QString("1.5K"));
        QCOMPARE(page.transcriptionsInsight()->value(), QString("1500"));
        // 400 words in 180 s is 400 / 3 = 133.3 per minute, shown as 133 WPM.
        QCOMPARE(page.speedTile()->value(), QString("133 WPM"));
        QCOMPARE(page.speedInsight()->value(), QString("133 WPM"));
        QCOMPARE(page.speedInsight()->detail(), QString("Words per minute while dictating"));
        QCOMPARE(page.timeSavedTile()->value(), QString("10 min"));
    }

    void wordsWithoutSeconds()
    {
        PageFixture fixture;
        const auto statistics = storedStatistics(fixture, 50, 0, 2);
        StatisticsView page(*statistics);
        // With zero seconds no speed can be derived: the tile shows 0 WPM and the insight a dash.
        QCOMPARE(page.speedTile()->value(), QString("0 WPM"));
        QCOMPARE(page.speedInsight()->value(), QString("—"));
    }

    void savedHourCompactOnlyInAllTimeCard()
    {
        PageFixture fixture;
        const auto statistics = storedStatistics(fixture, 2400, 600, 10);
        StatisticsView page(*statistics);
        // The tile uses the full form, 1h 0m; the all-time card uses the compact 1h.
        QCOMPARE(page.timeSavedTile()->value(), QString("1h 0m"));
        page.setSelectedPeriod(StatsPeriod::week);
        QCOMPARE(page.allTimeSaved()->value(), QString("1h"));
        QCOMPARE(page.allTimeWords()->value(), QString("2.4K"));
    }

    void redrawsWhenADictationIsRecorded()
    {
        PageFixture fixture;
        StatisticsView page(fixture.statistics);
        page.setSelectedPeriod(StatsPeriod::today);
        // The page is already shown when this dictation is recorded, so every part must update
        // without being rebuilt.
        fixture.statistics.record("one two three four five", 2.5);
        QCOMPARE(page.wordsTile()->value(), QString("5"));
        QCOMPARE(page.transcriptionsInsight()->value(), QString("1"));
        QVERIFY(!page.streakBanner()->isHidden());
        QCOMPARE(page.streakBanner()->titleText(), QString("1 Day Streak"));
        QVERIFY(page.emptyState()->isHidden());
        QCOMPARE(page.allTimeSessions()->value(), QString("1"));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestStatisticsView)
#include "tst_statisticsview.moc"
