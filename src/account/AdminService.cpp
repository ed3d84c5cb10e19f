/*
 * Supplies the admin dashboard's data. loadData sleeps on the injected clock, so a test clock must
 * be advanced 500 ms before a load finishes. It then copies fixed totals and fresh sample lists
 * into the fields and emits one signal per field. The sample builders read the same clock, and
 * secure_random gives them uniform draws from the system generator.
 */
#include "account/AdminService.h"

#include <cstdio>
#include <limits>

#include <QRandomGenerator>

#include "platform/Clock.h"

namespace secure_random {

qint64 integer(qint64 low, qint64 high)
{
    Q_ASSERT(low <= high);
    // Unsigned arithmetic keeps the widest span, from the smallest to the largest qint64, from
    // overflowing.
    const quint64 span = quint64(high) - quint64(low);
    // Here span + 1 would wrap to 0, so a raw 64-bit draw already covers the range.
    if (span == std::numeric_limits<quint64>::max())
        return qint64(QRandomGenerator::system()->generate64());
    const quint64 range = span + 1;
    // Draws past the last whole multiple of `range` are thrown away, so every value is
    // equally likely.
    const quint64 limit
        = std::numeric_limits<quint64>::max() - std::numeric_limits<quint64>::max() % range;
    quint64 draw;
    do {
        draw = QRandomGenerator::system()->generate64();
    } while (draw >= limit);
    // The sum wraps in unsigned arithmetic and casts back, so integer(-5, 5) gives low plus 0 to
    // 10, that is -5 to 5.
    return qint64(quint64(low) + draw % range);
}

double unitInterval()
{
    // 53 random bits over 2^53 - 1 reach both 0 and 1.
    constexpr quint64 top = (quint64(1) << 53) - 1;
    return double(QRandomGenerator::system()->generate64() >> 11) / double(top);
}

} // namespace secure_random

AdminService::AdminService(platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{ }

AdminService& AdminService::shared()
{
    // Built on the first call, over the system clock.
    static AdminService instance(platform::Clock::system());
    return instance;
}

void AdminService::setLoading(bool loading)
{
    m_isLoading = loading;
    // Emits even when the value does not change.
    emit isLoadingChanged();
}

const DashboardStats& AdminService::loadedStats()
{
    static const DashboardStats stats { 1247, 23, 412, 48392, 1847 };
    return stats;
}

QCoro::Task<> AdminService::loadData()
{
    // Loads that overlap are not serialised: each one overwrites the fields when its own sleep
    // ends.
    co_await m_clock.sleep(std::chrono::milliseconds(500));
    // Each field is set before its own signal, so a handler for an earlier signal still sees the
    // older later fields.
    m_stats = loadedStats();
    emit statsChanged();
    m_users = sampleUsers();
    emit usersChanged();
    m_recentActivity = sampleActivity();
    emit recentActivityChanged();
    m_userGrowthData = sampleUserGrowth();
    emit userGrowthDataChanged();
    // Loading is cleared only after every list has been replaced.
    setLoading(false);
}

AdminUser AdminService::makeSampleUser(int index) const
{
    const QDateTime now = m_clock.now();
    AdminUser user;
    user.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    user.email = QStringLiteral("user%1@%2").arg(index).arg(kSampleDomain);
    user.name = QStringLiteral("User %1").arg(index);
    user.usageMinutesToday = secure_random::integer(0, 30);
    // Up to one day (86,400 s) back; the creation time below reaches up to 30 days (2,592,000 s)
    // back.
    user.lastActiveAt = now.addMSecs(-qint64(secure_random::unitInterval() * 86400.0 * 1000.0));
    user.createdAt = now.addMSecs(-qint64(secure_random::unitInterval() * 2592000.0 * 1000.0));
    return user;
}

QList<AdminUser> AdminService::sampleUsers() const
{
    QList<AdminUser> users;
    for (int i = 0; i < 50; ++i)
        users.append(makeSampleUser(i));
    return users;
}

std::optional<UserActivity> AdminService::makeSampleActivity(int index) const
{
    UserActivity activity;
    // Remainders 0, 1 and 3 give an activity and 2 gives none, so 100 indexes give 75 activities.
    switch (index % 4) {
    case 0:
        activity.type = UserActivity::ActivityType::transcription;
        activity.description = QStringLiteral("Completed transcription");
        break;
    case 1:
        activity.type = UserActivity::ActivityType::login;
        activity.description = QStringLiteral("Signed in");
        break;
    case 3:
        activity.type = UserActivity::ActivityType::signup;
        activity.description = QStringLiteral("New signup");
        break;
    default:
        return std::nullopt;
    }
    activity.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // index % 50 matches the addresses of the 50 sample users.
    activity.userEmail = QStringLiteral("user%1@%2").arg(index % 50).arg(kSampleDomain);
    // Five minutes further back for each index, so index 99 is 8 h 15 min ago.
    activity.timestamp = m_clock.now().addSecs(-300 * qint64(index));
    return activity;
}

QList<UserActivity> AdminService::sampleActivity() const
{
    QList<UserActivity> activities;
    for (int i = 0; i < 100; ++i)
        if (auto activity = makeSampleActivity(i)) activities.append(*activity);
    return activities;
}

QList<DataPoint> AdminService::sampleUserGrowth() const
{
    // Local time, so the day steps below follow the local calendar.
    const QDateTime now = m_clock.now().toLocalTime();
    QList<DataPoint> points;
    for (int i = 0; i < 30; ++i) {
        DataPoint point;
        point.id = QUuid::createUuid();
        // i = 0 is 29 days ago and i = 29 is now.
        point.date = now.addDays(i - 29);
        // i = 0 gives 995 to 1015, and i = 29 gives 1227 to 1247.
        point.count = 995 + 8 * i + secure_random::integer(0, 20);
        points.append(point);
    }
    return points;
}

QString formatCompactNumber(qint64 n)
{
    // printf's rounding, ties to even on exactly representable halves (1250 gives 1.2K).
    char buffer[64];
    // Negative values fail both tests and print as plain numbers.
    if (n >= 1000000) {
        std::snprintf(buffer, sizeof buffer, "%.1fM", double(n) / 1000000.0);
        return QString::fromLatin1(buffer);
    }
    if (n >= 1000) {
        std::snprintf(buffer, sizeof buffer, "%.1fK", double(n) / 1000.0);
        return QString::fromLatin1(buffer);
    }
    return QString::number(n);
}
