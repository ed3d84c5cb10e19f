/*
 * Declares the statistics service, its stored record and the period summary it returns. The
 * persistent record holds the totals and day buckets written to the store. Eight published
 * properties mirror figures derived from that record, each with its own change signal, and all
 * eight are refreshed together in the constructor and after every record(). The store and the
 * clock are held by reference, so both must outlive the service.
 */
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

namespace platform {
class Clock;
class UserDefaults;
} // namespace platform

enum class StatsPeriod { today, week, month, allTime };
QString rawValue(StatsPeriod period);

// A summary for one period. savedMinutes and wordsPerMinute are computed by periodFrom and are not
// stored.
struct PeriodStats
{
    qint64 words = 0;
    double dictationSeconds = 0;
    qint64 transcriptions = 0;
    double savedMinutes = 0;
    double wordsPerMinute = 0;
};

// Dictated words, seconds and transcriptions: running totals, one bucket per local calendar
// day and a streak of consecutive days. Stored as one JSON record.
class StatisticsService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 totalDictatedWords READ totalDictatedWords NOTIFY totalDictatedWordsChanged)
    Q_PROPERTY(double totalDictationTime READ totalDictationTime NOTIFY totalDictationTimeChanged)
    Q_PROPERTY(double totalSavedMinutes READ totalSavedMinutes NOTIFY totalSavedMinutesChanged)
    Q_PROPERTY(double averageWPM READ averageWPM NOTIFY averageWPMChanged)
    Q_PROPERTY(
        qint64 totalTranscriptions READ totalTranscriptions NOTIFY totalTranscriptionsChanged)
    Q_PROPERTY(qint64 todayDictatedWords READ todayDictatedWords NOTIFY todayDictatedWordsChanged)
    Q_PROPERTY(double todaySavedMinutes READ todaySavedMinutes NOTIFY todaySavedMinutesChanged)
    Q_PROPERTY(qint64 streakDays READ streakDays NOTIFY streakDaysChanged)
public:
    // One local day's sums, stored under its dayKey in PersistentStats::dailyStats.
    struct DailyStats
    {
        qint64 words = 0;
        double dictationSeconds = 0;
        qint64 transcriptions = 0;
    };
    // The whole stored record. The totals are kept apart from the day buckets, and record() always
    // updates both.
    struct PersistentStats
    {
        qint64 totalWords = 0;
        double totalDictationSeconds = 0;
        qint64 totalTranscriptions = 0;
        // QMap keeps its keys sorted, which for yyyy-MM-dd keys is date order.
        QMap<QString, DailyStats> dailyStats;
        qint64 streakDays = 0;
        // Day key of the last dictation, unset until the first record.
        std::optional<QString> lastDictationDate;

        std::optional<QByteArray> toJson() const;
        static std::optional<PersistentStats> fromJson(const QByteArray& bytes);
    };

    // Typing speed used to turn dictated words into minutes saved.
    static constexpr double averageTypingWPM = 40.0;
    // Key under which the store keeps the JSON record.
    static inline const QString statsKey = QStringLiteral("dictationStatistics");

    StatisticsService(
        platform::UserDefaults& store, platform::Clock& clock, QObject* parent = nullptr);
    static StatisticsService& shared();

    void record(const QString& text, double duration);
    PeriodStats stats(StatsPeriod period) const;
    // A reference to the live record, so its contents change with the next record().
    const PersistentStats& persistentStats() const { return m_stats; }

    static qint64 countWords(const QString& text);
    // Day keys are "yyyy-MM-dd" in the local time zone.
    static QString dayKey(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
    // Inverse of dayKey. Returns nullopt for anything that is not a real date written exactly in
    // that form.
    static std::optional<QDate> date(const QString& dayKey);

    // Cached values as of the last refresh. They are read here and not recomputed.
    qint64 totalDictatedWords() const { return m_totalDictatedWords; }
    double totalDictationTime() const { return m_totalDictationTime; }
    double totalSavedMinutes() const { return m_totalSavedMinutes; }
    double averageWPM() const { return m_averageWPM; }
    qint64 totalTranscriptions() const { return m_totalTranscriptions; }
    qint64 todayDictatedWords() const { return m_todayDictatedWords; }
    double todaySavedMinutes() const { return m_todaySavedMinutes; }
    qint64 streakDays() const { return m_streakDays; }

signals:
    void totalDictatedWordsChanged();
    void totalDictationTimeChanged();
    void totalSavedMinutesChanged();
    void averageWPMChanged();
    void totalTranscriptionsChanged();
    void todayDictatedWordsChanged();
    void todaySavedMinutesChanged();
    void streakDaysChanged();

private:
    PersistentStats load();
    // On the store's writer thread: a dictation's record does not hold up the main thread.
    void saveLater();
    void checkStreakOnLaunch();
    void updateStreak();
    void refreshPublishedValues();
    PeriodStats aggregateStats(int days) const;
    QDate today() const;

    platform::UserDefaults& m_store;
    platform::Clock& m_clock;
    // The source for every figure. The m_ fields below are snapshots of values derived from it.
    PersistentStats m_stats;
    qint64 m_totalDictatedWords = 0;
    double m_totalDictationTime = 0;
    double m_totalSavedMinutes = 0;
    double m_averageWPM = 0;
    qint64 m_totalTranscriptions = 0;
    qint64 m_todayDictatedWords = 0;
    double m_todaySavedMinutes = 0;
    qint64 m_streakDays = 0;
};

// "30 sec", "59 min", "2h 5m".
QString formatTimeSaved(double minutes);
