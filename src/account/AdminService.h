#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

namespace platform {
class Clock;
} // namespace platform

struct DashboardStats
{
    qint64 totalUsers = 0;
    qint64 newUsersToday = 0;
    qint64 activeUsersToday = 0;
    qint64 totalTranscriptions = 0;
    qint64 transcriptionsToday = 0;

    bool operator==(const DashboardStats&) const = default;
};

struct AdminUser
{
    QString id;
    QString email;
    QString name;
    qint64 usageMinutesToday = 0;
    QDateTime lastActiveAt;
    QDateTime createdAt;
};

struct UserActivity
{
    enum class ActivityType { transcription, login, signup };

    QString id;
    ActivityType type = ActivityType::transcription;
    QString description;
    QString userEmail;
    QDateTime timestamp;
};

struct DataPoint
{
    QUuid id;
    QDateTime date;
    qint64 count = 0;
};

// The administrator dashboard's figures: fixed totals and sample lists generated on the
// device at each load. Nothing is read from or written to anywhere.
class AdminService : public QObject
{
    Q_OBJECT
public:
    // Every sample address is in this reserved domain.
    static inline const QString kSampleDomain = QStringLiteral("example.com");

    explicit AdminService(platform::Clock& clock, QObject* parent = nullptr);

    static AdminService& shared();

    const DashboardStats& stats() const { return m_stats; }
    const QList<AdminUser>& users() const { return m_users; }
    const QList<UserActivity>& recentActivity() const { return m_recentActivity; }
    const QList<DataPoint>& userGrowthData() const { return m_userGrowthData; }
    bool isLoading() const { return m_isLoading; }
    // The dashboard sets it just before it asks for a load.
    void setLoading(bool loading);

    // Waits 0.5 s, then replaces every figure and list. Loads are neither serialised nor
    // cancelled: the last one to finish wins.
    QCoro::Task<> loadData();

    QList<AdminUser> sampleUsers() const;
    QList<UserActivity> sampleActivity() const;
    QList<DataPoint> sampleUserGrowth() const;
    AdminUser makeSampleUser(int index) const;
    // Nothing for an index whose remainder modulo 4 is 2.
    std::optional<UserActivity> makeSampleActivity(int index) const;

    static const DashboardStats& loadedStats();

signals:
    void statsChanged();
    void usersChanged();
    void recentActivityChanged();
    void userGrowthDataChanged();
    void isLoadingChanged();

private:
    platform::Clock& m_clock;
    DashboardStats m_stats;
    QList<AdminUser> m_users;
    QList<UserActivity> m_recentActivity;
    QList<DataPoint> m_userGrowthData;
    bool m_isLoading = false;
};

// The figure cards' short form: 1.2M, 48.4K, or the plain number below 1000.
QString formatCompactNumber(qint64 n);

namespace secure_random {
// Uniform over [low, high], both included, from the system's secure source, without bias.
qint64 integer(qint64 low, qint64 high);
// Uniform over [0, 1], both included.
double unitInterval();
} // namespace secure_random
