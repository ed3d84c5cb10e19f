/*
 * Tests the dashboard data service against a fake clock: the figures and sample lists appear only
 * once 0.5 s of fake time have passed, the sample generators keep fixed shapes and ranges, and
 * compact number text follows set rounding rules. Each test builds its own FakeClock and passes it
 * to AdminService, so waits finish only when the test advances the clock. Loads are started
 * through startLoad, which sets the loading flag before starting loadData, and processEvents is
 * called where a signal or the flag must be observed after a wait ends.
 */
#include <limits>

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

#include "account/AdminService.h"
#include "support/FakeClock.h"

namespace {

// Starts a load the way the dashboard does: the flag first, then a task nobody waits for.
void startLoad(AdminService& admin)
{
    // The flag is set here rather than by loadData, so tests see it true before any time passes.
    admin.setLoading(true);
    // The empty lambda ignores the task's result; connect only lets the task run to its end
    // without a caller awaiting it.
    QCoro::connect(admin.loadData(), &admin, [] {});
}

// User ids and activity ids go into one list, so a single containment check covers both sample
// lists.
QStringList userIds(const AdminService& admin)
{
    QStringList ids;
    for (const AdminUser& user : admin.users())
        ids << user.id;
    for (const UserActivity& activity : admin.recentActivity())
        ids << activity.id;
    return ids;
}

} // namespace

// The dashboard's data: fixed figures and freshly generated sample lists after a 0.5 s wait.
class TestAdminService : public QObject
{
    Q_OBJECT
private slots:
    // One millisecond short of the wait nothing changes; at exactly 500 ms every list and the
    // figures arrive together.
    void loadsAfterHalfASecond()
    {
        FakeClock clock;
        AdminService admin(clock);
        QCOMPARE(admin.stats(), DashboardStats {});
        QVERIFY(admin.users().isEmpty() && admin.recentActivity().isEmpty()
            && admin.userGrowthData().isEmpty());
        QVERIFY(!admin.isLoading());

        QSignalSpy stats(&admin, &AdminService::statsChanged);
        QSignalSpy loading(&admin, &AdminService::isLoadingChanged);
        startLoad(admin);
        QVERIFY(admin.isLoading());
        clock.advance(std::chrono::milliseconds(499));
        QCOMPARE(stats.count(), 0);
        QVERIFY(admin.users().isEmpty());
        clock.advance(std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        QCOMPARE(stats.count(), 1);
        QVERIFY(!admin.isLoading());
        // Two changes of the loading flag: on at start and off at completion.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(admin.stats(), (DashboardStats { 1247, 23, 412, 48392, 1847 }));
        QCOMPARE(admin.users().size(), 50);
        QCOMPARE(admin.recentActivity().size(), 75);
        QCOMPARE(admin.userGrowthData().size(), 30);
    }

    // Sample users are numbered in order and draw their times at random within fixed windows
    // before the clock's present.
    void sampleUsers()
    {
        FakeClock clock;
        AdminService admin(clock);
        const QDateTime now = clock.now();
        const QRegularExpression uuid(
            "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
        const QList<AdminUser> users = admin.sampleUsers();
        QCOMPARE(users.size(), 50);
        QSet<QString> ids;
        for (int i = 0; i < users.size(); ++i) {
            const AdminUser& user = users[i];
            QCOMPARE(user.name, QStringLiteral("User %1").arg(i));
            QCOMPARE(user.email, QStringLiteral("user%1@example.com").arg(i));
            QVERIFY2(uuid.match(user.id).hasMatch(), qPrintable(user.id));
            ids.insert(user.id);
            QVERIFY(user.usageMinutesToday >= 0 && user.usageMinutesToday <= 30);
            // 86400 s is one day, so last activity falls within the past day.
            QVERIFY(user.lastActiveAt <= now && user.lastActiveAt >= now.addSecs(-86400));
            // 2592000 s is 30 days, the window for creation dates.
            QVERIFY(user.createdAt <= now && user.createdAt >= now.addSecs(-2592000));
        }
        QCOMPARE(ids.size(), 50);
    }

    // Indices 0 to 99 with every i % 4 == 2 left out give 100 - 25 = 75 entries, each i × 300 s
    // before now.
    void sampleActivitySkipsEveryFourthIndex()
    {
        FakeClock clock;
        AdminService admin(clock);
        const QDateTime now = clock.now();
        const QList<UserActivity> activity = admin.sampleActivity();
        QCOMPARE(activity.size(), 75);
        // The index of each entry, read back from its five-minute step.
        QList<int> indices;
        for (const UserActivity& entry : activity) {
            const qint64 back = entry.timestamp.secsTo(now);
            QCOMPARE(back % 300, 0);
            // The step back from now gives the index back: an entry 900 s old has i = 3.
            const int i = int(back / 300);
            indices << i;
            QVERIFY(i % 4 != 2);
            QCOMPARE(entry.userEmail, QStringLiteral("user%1@example.com").arg(i % 50));
            using Type = UserActivity::ActivityType;
            const Type type = i % 4 == 0 ? Type::transcription
                : i % 4 == 1             ? Type::login
                                         : Type::signup;
            QCOMPARE(entry.type, type);
            const char* text = i % 4 == 0 ? "Completed transcription"
                : i % 4 == 1              ? "Signed in"
                                          : "New signup";
            QCOMPARE(entry.description, QString(text));
        }
        // 2 and 6 are missing because both leave remainder 2 when divided by 4.
        QCOMPARE(indices.mid(0, 6), (QList<int> { 0, 1, 3, 4, 5, 7 }));
        QVERIFY(std::is_sorted(indices.begin(), indices.end()));
        // The last one names user 49, 29,700 s before now.
        QCOMPARE(activity.last().type, UserActivity::ActivityType::signup);
        QCOMPARE(activity.last().userEmail, QStringLiteral("user49@example.com"));
        // The last index is 99: 99 % 4 == 3 gives signup, 99 % 50 == 49 gives the user, and 99 ×
        // 300 = 29700 s.
        QCOMPARE(activity.last().timestamp, now.addSecs(-29700));
        // Indices 2 and 98 fall on the skipped remainder, so no entry is made for them.
        QVERIFY(!admin.makeSampleActivity(2));
        QVERIFY(!admin.makeSampleActivity(98));
    }

    // Point i lies in [995 + 8i, 1015 + 8i] on the day i - 29 days from now at the same local
    // time; for i = 29 that is [1227, 1247] and exactly now.
    void growthStaysInItsBand()
    {
        FakeClock clock;
        AdminService admin(clock);
        const QDateTime now = clock.now();
        // Random, so look at many series.
        for (int run = 0; run < 50; ++run) {
            const QList<DataPoint> points = admin.sampleUserGrowth();
            QCOMPARE(points.size(), 30);
            for (int i = 0; i < points.size(); ++i) {
                QVERIFY(points[i].count >= 995 + 8 * i && points[i].count <= 1015 + 8 * i);
                QCOMPARE(
                    points[i].date.toLocalTime().date(), now.toLocalTime().date().addDays(i - 29));
                QCOMPARE(points[i].date.toLocalTime().time(), now.toLocalTime().time());
            }
            QVERIFY(points.last().count >= 1227 && points.last().count <= 1247);
            QCOMPARE(points.last().date, now);
        }
    }

    // 4000 draws over the 21 values 0..20 make a missed value very unlikely, so every value is
    // expected to appear.
    void secureIntegersCoverTheirRange()
    {
        QSet<qint64> seen;
        for (int draw = 0; draw < 4000; ++draw) {
            const qint64 value = secure_random::integer(0, 20);
            QVERIFY(value >= 0 && value <= 20);
            seen.insert(value);
        }
        QCOMPARE(seen.size(), 21);
        // A range of one value must return that value.
        QCOMPARE(secure_random::integer(7, 7), 7);
        // The whole 64-bit range does not overflow.
        secure_random::integer(
            std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        for (int draw = 0; draw < 1000; ++draw) {
            const double unit = secure_random::unitInterval();
            QVERIFY(unit >= 0.0 && unit <= 1.0);
        }
    }

    // The figures are fixed across loads, but every id in the second load is new.
    void everyLoadMakesNewSamples()
    {
        FakeClock clock;
        AdminService admin(clock);
        startLoad(admin);
        clock.advance(std::chrono::milliseconds(500));
        const QStringList first = userIds(admin);
        const DashboardStats stats = admin.stats();
        startLoad(admin);
        clock.advance(std::chrono::milliseconds(500));
        QCOMPARE(admin.stats(), stats);
        const QStringList second = userIds(admin);
        QCOMPARE(second.size(), first.size());
        for (const QString& id : second)
            QVERIFY(!first.contains(id));
    }

    // The first load starts at 0 ms and ends at 500 ms; the second starts at 200 ms and ends at
    // 700 ms.
    void overlappingLoadsBothComplete()
    {
        FakeClock clock;
        AdminService admin(clock);
        QSignalSpy users(&admin, &AdminService::usersChanged);
        startLoad(admin);
        clock.advance(std::chrono::milliseconds(200));
        startLoad(admin);
        clock.advance(std::chrono::milliseconds(300));
        QCoreApplication::processEvents();
        // The first is done and clears the flag, while the second still runs.
        QCOMPARE(users.count(), 1);
        // The first completion clears the flag even though the second load is still sleeping on
        // the clock.
        QVERIFY(!admin.isLoading());
        QCOMPARE(clock.pendingSleepers(), 1);
        const QStringList first = userIds(admin);
        clock.advance(std::chrono::milliseconds(200));
        QCoreApplication::processEvents();
        QCOMPARE(users.count(), 2);
        QVERIFY(!admin.isLoading());
        // The later one's data is what stays.
        QVERIFY(!userIds(admin).contains(first.first()));
        QCOMPARE(admin.users().size(), 50);
    }

    // Plain digits below 1000 and for negatives; K with one decimal from 1000; M only from
    // 1,000,000.
    void compactNumbers_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1.0K";
        QTest::newRow("48392") << qint64(48392) << "48.4K";
        // 999.999K rounds to 1000.0K because the switch to M depends on the number, not on the
        // rounded text.
        QTest::newRow("999999 stays in K") << qint64(999999) << "1000.0K";
        QTest::newRow("1000000") << qint64(1000000) << "1.0M";
        QTest::newRow("1234567") << qint64(1234567) << "1.2M";
        QTest::newRow("negative") << qint64(-5000) << "-5000";
        // Exact halves round to the even digit, as printf does; 1.05 lies a hair above.
        QTest::newRow("1250") << qint64(1250) << "1.2K";
        QTest::newRow("1750") << qint64(1750) << "1.8K";
        QTest::newRow("2250000") << qint64(2250000) << "2.2M";
        QTest::newRow("1050") << qint64(1050) << "1.1K";
        // 9223372036854775807 / 1e6 is 9223372036854.775807, shown with one decimal as
        // 9223372036854.8M.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854.8M";
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    }
    void compactNumbers()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(formatCompactNumber(n), text);
    }
};

QTEST_GUILESS_MAIN(TestAdminService)
#include "tst_adminservice.moc"
