/*
 * Drives the administrator dashboard page against a PageFixture whose clock decides when the admin
 * service's load finishes. Each test builds a shown page, advances the clock by kLoad, then reads
 * whichever section the page has put in its detail area. Overview cards, chart series and activity
 * rows are checked empty before the load and filled after it. The Users section's search is
 * checked against the static filter it uses. The time-range buttons, refresh and reload are
 * checked for which of them start a load, and the main window's gate is checked to send a
 * non-admin back home.
 */
#include <QAreaSeries>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/InitialAvatar.h"
#include "ui/kit/RelativeDateLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/pages/admin/ActivityRow.h"
#include "ui/pages/admin/ActivitySection.h"
#include "ui/pages/admin/AdminDashboardView.h"
#include "ui/pages/admin/MetricCard.h"
#include "ui/pages/admin/OverviewSection.h"
#include "ui/pages/admin/UsersSection.h"
#include "ui/windows/MainAppView.h"

namespace {

using Section = AdminDashboardView::Section;
// Time the fixture clock must advance for one load to finish; refreshTwiceLoadsTwice shows a load
// started at 250 ms landing 500 ms after its own start, not at the first load's end.
constexpr std::chrono::milliseconds kLoad(500);

// The caller owns the returned page; a load is already pending when this returns, so figures are
// only final after the clock has advanced by kLoad.
std::unique_ptr<AdminDashboardView> makePage(PageFixture& fixture)
{
    auto page = std::make_unique<AdminDashboardView>(fixture.admin, fixture.clock);
    page->resize(1000, 700);
    page->show();
    return page;
}

// Flattens the overview's cards into value, change pairs in card order, so a single list
// comparison covers every card, e.g. "0", "+0 today" for the first card before the load.
QStringList cardTexts(OverviewSection* overview)
{
    QStringList texts;
    for (MetricCard* card : overview->metricCards())
        texts << card->value() << card->change();
    return texts;
}

// Expected user names for the given indices, in the order given, e.g. names({ 4, 40 }) gives "User
// 4", "User 40"; callers list them in the order the table shows them.
QStringList names(std::initializer_list<int> indices)
{
    QStringList list;
    for (int i : indices)
        list << QStringLiteral("User %1").arg(i);
    return list;
}

} // namespace

// The administrator dashboard: its figures before and after a load, the chart, the activity
// lists, the user search, the time-range picker, refreshes, and the gate around it.
class TestAdminDashboard : public QObject
{
    Q_OBJECT
private slots:
    void overviewBeforeAndAfterLoad()
    {
        PageFixture fixture;
        // Taken before the page exists, so the comparison at the end covers both showing the page
        // and the whole load.
        const auto before = fixture.storeSnapshot();
        auto page = makePage(fixture);
        // Coming on screen asks for a load.
        QVERIFY(fixture.admin.isLoading());
        auto* overview = qobject_cast<OverviewSection*>(page->detail());
        QVERIFY(overview);
        // Before the load every card shows zero figures, and the second card's change text reads
        // Today rather than a count.
        QCOMPARE(
            cardTexts(overview), (QStringList { "0", "+0 today", "0", "Today", "0", "+0 today" }));
        QCOMPARE(overview->lineSeries()->count(), 0);
        QCOMPARE(overview->areaSeries()->upperSeries()->count(), 0);
        QCOMPARE(overview->recentActivityRows(), 0);

        // Advancing exactly kLoad completes the load; processEvents then gives queued updates a
        // turn before the cards are read again.
        fixture.clock.advance(kLoad);
        QCoreApplication::processEvents();
        QVERIFY(!fixture.admin.isLoading());
        QCOMPARE(cardTexts(overview),
            (QStringList { "1247", "+23 today", "412", "Today", "48.4K", "+1847 today" }));
        QStringList titles;
        QList<NamedColor> colours;
        for (MetricCard* card : overview->metricCards()) {
            titles << card->title();
            colours << card->iconLabel()->color();
        }
        QCOMPARE(titles, (QStringList { "Total Users", "Active Users", "Transcriptions" }));
        QCOMPARE(
            colours, (QList<NamedColor> { NamedColor::blue, NamedColor::green, NamedColor::teal }));
        QCOMPARE(overview->lineSeries()->count(), 30);
        QCOMPARE(overview->areaSeries()->upperSeries()->count(), 30);
        // The chart's last point carries the service's last growth count, so the series follows
        // userGrowthData to its end.
        QCOMPARE(
            overview->lineSeries()->at(29).y(), double(fixture.admin.userGrowthData()[29].count));

        QCOMPARE(overview->recentActivityRows(), 10);
        // Rows come in feed order; the first three pin one entry kind each to its description and
        // dot colour.
        const auto rows = overview->recentActivityPanel()->findChildren<ActivityRow*>();
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[0]->description(), QStringLiteral("Completed transcription"));
        QCOMPARE(rows[0]->dotColor(), NamedColor::teal);
        QCOMPARE(rows[1]->description(), QStringLiteral("Signed in"));
        QCOMPARE(rows[1]->dotColor(), NamedColor::blue);
        QCOMPARE(rows[2]->description(), QStringLiteral("New signup"));
        QCOMPARE(rows[2]->dotColor(), NamedColor::green);
        // The dashboard's data stays in memory.
        QCOMPARE(fixture.storeSnapshot(), before);
    }

    void activityListsEveryEntry()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        fixture.clock.advance(kLoad);
        // Sidebar row 2 selects the activity section and swaps the detail area for an
        // ActivitySection that lists all 75 entries, against the 10 the overview's recent panel
        // shows.
        page->sidebar()->setCurrentRow(2);
        QCOMPARE(page->selectedSection(), Section::activity);
        auto* activity = qobject_cast<ActivitySection*>(page->detail());
        QVERIFY(activity);
        QCOMPARE(activity->rowCount(), 75);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // Matching is by substring and ignores case: "user1" and "USER1" both pick User 1 and User
        // 10 to 19 out of User 0 to 49.
        QTest::newRow("user1") << "user1" << names({ 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 });
        QTest::newRow("USER1") << "USER1" << names({ 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 });
        // The space is part of the text searched for, so "USER 4" picks User 4 and User 40 to 49.
        QTest::newRow("USER 4") << "USER 4" << names({ 4, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49 });
        QStringList everyone;
        // The loaded sample is User 0 to User 49 in order, which is also the order the table lists
        // them.
        for (int i = 0; i < 50; ++i)
            everyone << QStringLiteral("User %1").arg(i);
        // A single blank keeps all 50 users, the same result as empty text.
        QTest::newRow("one blank") << " " << everyone;
        QTest::newRow("no match") << "nobody" << QStringList();
        QTest::newRow("empty") << "" << everyone;
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        PageFixture fixture;
        auto page = makePage(fixture);
        fixture.clock.advance(kLoad);
        page->setSelectedSection(Section::users);
        auto* users = qobject_cast<UsersSection*>(page->detail());
        QVERIFY(users);
        QCOMPARE(users->shownNames().size(), 50);
        QCOMPARE(users->searchField()->placeholderText(), QStringLiteral("Search users..."));
        // Setting the field's text is enough to filter; no key press or button is involved.
        users->searchField()->setText(text);
        QCOMPARE(users->shownNames(), shown);
        QStringList filtered;
        // The static filteredUsers over the service's users must give the same names in the same
        // order as the table, so the table shows exactly the filter's result.
        for (const AdminUser& user : UsersSection::filteredUsers(fixture.admin.users(), text))
            filtered << user.name;
        QCOMPARE(filtered, shown);
        // Every initial is the U of "User".
        for (InitialAvatar* avatar : users->table()->findChildren<InitialAvatar*>())
            if (avatar->isVisibleTo(users)) QCOMPARE(avatar->initial(), QStringLiteral("U"));
    }

    void searchSurvivesSectionSwitches()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        fixture.clock.advance(kLoad);
        page->setSelectedSection(Section::users);
        qobject_cast<UsersSection*>(page->detail())->searchField()->setText("user4");
        // The section widget is fetched again after switching back, since the detail area may hold
        // a new UsersSection; the page itself keeps the search text (searchText) and hands it on.
        page->setSelectedSection(Section::activity);
        page->setSelectedSection(Section::users);
        auto* users = qobject_cast<UsersSection*>(page->detail());
        QCOMPARE(users->searchField()->text(), QStringLiteral("user4"));
        QCOMPARE(users->shownNames().size(), 11);
        users->searchField()->clear();
        QCOMPARE(users->shownNames().size(), 50);
        // A new page starts afresh.
        auto again = makePage(fixture);
        QCOMPARE(again->searchText(), QString());
        QCOMPARE(again->selectedTimeRange(), TimeRange::week);
    }

    void timeRangeChangesOnlyThePicker()
    {
        // Raw values are the picker's short labels: day maps to "24h" and "30d" back to month,
        // while unknown or empty text gives no range instead of a default.
        QCOMPARE(rawValue(TimeRange::day), QStringLiteral("24h"));
        QCOMPARE(timeRangeFromRawValue("30d"), std::optional(TimeRange::month));
        QCOMPARE(timeRangeFromRawValue("1Y"), std::optional<TimeRange>());
        QCOMPARE(timeRangeFromRawValue(""), std::optional<TimeRange>());

        PageFixture fixture;
        auto page = makePage(fixture);
        fixture.clock.advance(kLoad);
        const QString firstUser = fixture.admin.users().first().id;
        // The spy starts after the first load has finished, so any count above zero would mean the
        // picker started a load.
        QSignalSpy loading(&fixture.admin, &AdminService::isLoadingChanged);
        auto* overview = page->detail();
        QList<QToolButton*> segments;
        // Every tool button on the page except refresh belongs to the range picker, four in all;
        // segments[3] is the last one, year.
        for (QToolButton* button : page->findChildren<QToolButton*>())
            if (button != page->refreshButton()) segments << button;
        QCOMPARE(segments.size(), 4);
        QTest::mouseClick(segments[3], Qt::LeftButton);
        QCOMPARE(page->selectedTimeRange(), TimeRange::year);
        QCOMPARE(loading.count(), 0);
        // No pending sleeper on the clock means nothing is waiting to finish a load; the same
        // detail widget and first user id show the sample was not redrawn either.
        QCOMPARE(fixture.clock.pendingSleepers(), 0);
        QCOMPARE(page->detail(), overview);
        QCOMPARE(fixture.admin.users().first().id, firstUser);
    }

    void refreshTwiceLoadsTwice()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        fixture.clock.advance(kLoad);
        // Counts completed loads only, from after the first load.
        QSignalSpy users(&fixture.admin, &AdminService::usersChanged);
        page->refreshButton()->click();
        QVERIFY(fixture.admin.isLoading());
        fixture.clock.advance(std::chrono::milliseconds(250));
        // A second click while the first load is still running starts its own load instead of
        // being dropped or merged into the first.
        page->refreshButton()->click();
        fixture.clock.advance(std::chrono::milliseconds(250));
        // At 500 ms only the first refresh has landed; the second, started 250 ms in, lands at 750
        // ms.
        QCOMPARE(users.count(), 1);
        const QString firstLoad = fixture.admin.users().first().id;
        fixture.clock.advance(std::chrono::milliseconds(250));
        QCOMPARE(users.count(), 2);
        // Each load brings a new sample, so the first user's id differs between the two.
        QVERIFY(fixture.admin.users().first().id != firstLoad);
        auto* overview = qobject_cast<OverviewSection*>(page->detail());
        QCOMPARE(overview->lineSeries()->count(), 30);
    }

    void reloadRefillsTheShownSection()
    {
        PageFixture fixture;
        auto page = makePage(fixture);
        fixture.clock.advance(kLoad);
        page->setSelectedSection(Section::users);
        auto* users = qobject_cast<UsersSection*>(page->detail());
        users->searchField()->setText("user4");
        // Reloading while Users is shown refreshes that same section widget in place; the users
        // pointer is not fetched again below.
        page->reload();
        fixture.clock.advance(kLoad);
        // The search still holds, over the new sample.
        QCOMPARE(users->shownNames(), names({ 4, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49 }));
        QList<QDateTime> shownDates;
        // Each user of the new sample must have its last-active date among the table's date
        // labels, visible or not.
        for (RelativeDateLabel* label : users->table()->findChildren<RelativeDateLabel*>())
            shownDates << label->date();
        for (const AdminUser& user : fixture.admin.users())
            QVERIFY(shownDates.contains(user.lastActiveAt));

        page->setSelectedSection(Section::activity);
        // Reloading from the activity section refills the full 75-entry list, with the third entry
        // again a green New signup.
        page->reload();
        fixture.clock.advance(kLoad);
        const auto rows = page->detail()->findChildren<ActivityRow*>();
        QCOMPARE(rows.size(), 75);
        QCOMPARE(rows[2]->description(), QStringLiteral("New signup"));
        QCOMPARE(rows[2]->dotColor(), NamedColor::green);
    }

    void reopenedPageShowsLastFiguresUntilItsLoad()
    {
        PageFixture fixture;
        // The returned page is dropped at once, yet the load it started still completes in the
        // shared admin service.
        makePage(fixture);
        fixture.clock.advance(kLoad);
        // The second page starts its own load but shows the service's existing figures straight
        // away instead of zeros.
        auto page = makePage(fixture);
        auto* overview = qobject_cast<OverviewSection*>(page->detail());
        QVERIFY(fixture.admin.isLoading());
        QCOMPARE(overview->metricCards().first()->value(), QStringLiteral("1247"));
        QCOMPARE(overview->lineSeries()->count(), 30);
    }

    void gateLostWhileShownGoesHome()
    {
        // The real sign-in service as the window's gate.
        PageFixture fixture;
        // The window's services take fixture.auth as their sign-in gate.
        MainAppView view(fixture.services(fixture.auth), fixture.dictation);
        view.resize(1100, 750);
        view.show();
        // The super-admin address is sent upper-cased, so the admin check matches it regardless of
        // case.
        fixture.auth.handleAuthorization({ AppleIdCredential { QStringLiteral("u1"),
            MainAppView::superAdminEmails().first().toUpper(), std::nullopt } });
        view.setSelectedSection(NavigationSection::admin);
        QCOMPARE(view.selectedSection(), NavigationSection::admin);
        QVERIFY(view.findChild<AdminDashboardView*>());
        // A cancelled sign-in while the dashboard is shown signs out.
        fixture.auth.handleError({ AuthorizationError::kCanceled, QString() });
        QCOMPARE(view.selectedSection(), NavigationSection::home);
        // With the gate lost, asking for admin again is refused and the selection stays home.
        view.setSelectedSection(NavigationSection::admin);
        QCOMPARE(view.selectedSection(), NavigationSection::home);
        // Another address never opens it.
        fixture.auth.handleAuthorization({ AppleIdCredential {
            QStringLiteral("u2"), QStringLiteral("user1@example.com"), std::nullopt } });
        view.setSelectedSection(NavigationSection::admin);
        QCOMPARE(view.selectedSection(), NavigationSection::home);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestAdminDashboard)
#include "tst_admindashboard.moc"
