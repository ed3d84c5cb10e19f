/*
 * Renders the main window on the statistics section and saves screenshots of it for each data row,
 * which varies recorded history, palette and selected period. When a row wants data, the fixture's
 * clock is stepped back day by day so each recording lands on its own date, then set to the
 * starting time again. After the window opens, the StatisticsView is looked up and its period set,
 * and two images are saved: one once the window has settled and one through the page's scroll
 * area. Cleanup puts the light palette back after every row.
 */
#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "support/PageFixture.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/pages/stats/StatisticsView.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

// The main window on the Stats page, with a record of dictations and with none, in the
// default and a dark palette, rendered by the test X server and saved for a look.
class TestStatsScreenshots : public QObject
{
    Q_OBJECT
private slots:
    // Every row needs the x11 environment, so the check is made once before any row runs.
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    // Without this reset a dark row would leave the dark palette in place for whatever runs next.
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void stats_data()
    {
        QTest::addColumn<bool>("withData");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("period");
        QTest::newRow("data") << true << false << "allTime";
        QTest::newRow("data-week") << true << false << "week";
        QTest::newRow("data-week-dark") << true << true << "week";
        QTest::newRow("empty") << false << false << "allTime";
        QTest::newRow("empty-today-dark") << false << true << "today";
    }
    void stats()
    {
        QFETCH(bool, withData);
        QFETCH(bool, dark);
        QFETCH(QString, period);
        // The palette is chosen before any widget exists, so the window is built with it.
        screenshot::usePalette(dark);
        PageFixture fixture;
        if (withData) {
            // Nine days in a row up to today, busier lately.
            const QDateTime today = fixture.clock.now();
            // Day 8 ago gets one recording and today gets nine, 45 in all; each step in i adds 25
            // words to the text (60, 85, … 260) and 3 to the second argument (24.0, 27.0, … 48.0).
            for (int daysAgo = 8; daysAgo >= 0; --daysAgo) {
                fixture.clock.setNow(today.addDays(-daysAgo));
                for (int i = 0; i <= 8 - daysAgo; ++i)
                    fixture.statistics.record(
                        QString("word ").repeated(60 + 25 * i).trimmed(), 24.0 + 3 * i);
            }
            // Restores the clock after the loop so nothing later depends on the loop's last step.
            fixture.clock.setNow(today);
        }
        MainAppWindow window(fixture.services(), fixture.dictation);
        QVERIFY(screenshot::showPage(window, NavigationSection::statistics));
        auto* page = window.findChild<StatisticsView*>();
        QVERIFY(page);
        // Only "week" and "today" change the period; "allTime" keeps what the page shows by
        // default.
        if (period == "week") page->setSelectedPeriod(StatsPeriod::week);
        if (period == "today") page->setSelectedPeriod(StatsPeriod::today);
        // The data tag names the files, e.g. "main-stats-data-week-dark".
        const QString name = QString("main-stats-") + QTest::currentDataTag();
        // Each save must return a non-empty result for the row to pass.
        QVERIFY(!screenshot::saveSettled(&window, name).isEmpty());
        QVERIFY(
            !screenshot::saveScrolled(&window, page->findChild<QScrollArea*>(), name).isEmpty());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestStatsScreenshots)
#include "tst_stats_screenshots_x11.moc"
