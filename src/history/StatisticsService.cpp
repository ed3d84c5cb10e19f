/*
 * Keeps dictation statistics. Each record() call adds a transcript's word count and duration to
 * the running totals and to the bucket for today's local date, advances the streak, schedules a
 * save of the whole record through the store and republishes the property values. The record is
 * loaded once in the constructor, which also resets the streak when the last dictation date is
 * missing, unreadable or two or more days back. stats() and the published properties both derive
 * saved minutes and words per minute from the stored sums through periodFrom. The stored form is a
 * compact JSON object that fromJson reads back strictly, refusing the whole record when any field
 * has the wrong type.
 */
#include "history/StatisticsService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {

// Accepts only a JSON number with no fractional part and a magnitude within 9.0e18, so the value
// fits in qint64. A missing key reads as undefined and fails like any other non-number. out is
// left untouched on failure.
bool readInteger(const QJsonObject& object, const char* key, qint64& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    // A fraction in an integer field fails the record.
    if (number != std::floor(number) || std::abs(number) > 9.0e18) return false;
    // toInteger returns the exact integer when the value holds one, and the truncated double is
    // used only as the fallback.
    out = value.toInteger(qint64(number));
    return true;
}

// Any JSON number is taken as it is, fractions included. A missing key or a non-number value
// fails, and out is left untouched.
bool readStoredDouble(const QJsonObject& object, const char* key, double& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) return false;
    out = value.toDouble();
    return true;
}

// Saved minutes is the word count divided by averageTypingWPM, so 400 words gives 10 minutes.
// Words per minute divides by the dictated minutes, so 300 words in 120 s gives 150. It is 0 when
// no time was recorded, which avoids a division by zero.
PeriodStats periodFrom(qint64 words, double seconds, qint64 transcriptions)
{
    PeriodStats stats { words, seconds, transcriptions, 0, 0 };
    stats.savedMinutes = double(words) / StatisticsService::averageTypingWPM;
    stats.wordsPerMinute = seconds > 0 ? double(words) / (seconds / 60.0) : 0;
    return stats;
}

// The shortest text that reads back to the same double, always with a fractional part.
QString shortestDecimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole number such as 3 prints as "3" and gains ".0". Exponent forms such as "1e+20", and
    // inf or nan, stay as Qt prints them.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// Display names of the periods. The trailing empty return is reached only for a value outside the
// enumeration.
QString rawValue(StatsPeriod period)
{
    switch (period) {
    case StatsPeriod::today:
        return QStringLiteral("Today");
    case StatsPeriod::week:
        return QStringLiteral("This Week");
    case StatsPeriod::month:
        return QStringLiteral("This Month");
    case StatsPeriod::allTime:
        return QStringLiteral("All Time");
    }
    return {};
}

// Returns nullopt for the whole record when any seconds figure, the total or any day's, is NaN or
// infinite, because such a number cannot be written as a JSON number.
std::optional<QByteArray> StatisticsService::PersistentStats::toJson() const
{
    if (!std::isfinite(totalDictationSeconds)) return std::nullopt;
    QJsonObject daily;
    for (auto it = dailyStats.cbegin(); it != dailyStats.cend(); ++it) {
        if (!std::isfinite(it->dictationSeconds)) return std::nullopt;
        daily.insert(it.key(),
            QJsonObject { { QStringLiteral("words"), it->words },
                { QStringLiteral("dictationSeconds"), it->dictationSeconds },
                { QStringLiteral("transcriptions"), it->transcriptions } });
    }
    QJsonObject object { { QStringLiteral("totalWords"), totalWords },
        { QStringLiteral("totalDictationSeconds"), totalDictationSeconds },
        { QStringLiteral("totalTranscriptions"), totalTranscriptions },
        { QStringLiteral("dailyStats"), daily }, { QStringLiteral("streakDays"), streakDays } };
    // lastDictationDate is left out when unset. fromJson reads a missing or null key back as
    // unset.
    if (lastDictationDate) object.insert(QStringLiteral("lastDictationDate"), *lastDictationDate);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Any parse error, a top level that is not an object, or a mistyped field gives nullopt; a partial
// record is never returned. The four totals and the dailyStats object are required, and
// lastDictationDate is optional.
std::optional<StatisticsService::PersistentStats> StatisticsService::PersistentStats::fromJson(
    const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject object = doc.object();
    PersistentStats stats;
    if (!readInteger(object, "totalWords", stats.totalWords)
        || !readStoredDouble(object, "totalDictationSeconds", stats.totalDictationSeconds)
        || !readInteger(object, "totalTranscriptions", stats.totalTranscriptions)
        || !readInteger(object, "streakDays", stats.streakDays))
        return std::nullopt;
    const QJsonValue daily = object.value(QStringLiteral("dailyStats"));
    if (!daily.isObject()) return std::nullopt;
    const QJsonObject days = daily.toObject();
    for (auto it = days.begin(); it != days.end(); ++it) {
        if (!it->isObject()) return std::nullopt;
        const QJsonObject bucket = it->toObject();
        DailyStats day;
        if (!readInteger(bucket, "words", day.words)
            || !readStoredDouble(bucket, "dictationSeconds", day.dictationSeconds)
            || !readInteger(bucket, "transcriptions", day.transcriptions))
            return std::nullopt;
        // Day keys are copied without checking their format. A key that is not a yyyy-MM-dd date
        // still loads, but lookups by dayKey never find it.
        stats.dailyStats.insert(it.key(), day);
    }
    const QJsonValue last = object.value(QStringLiteral("lastDictationDate"));
    // The string is kept without checking its format. checkStreakOnLaunch treats an unparsable
    // date the same as a missing one.
    if (last.isString())
        stats.lastDictationDate = last.toString();
    else if (!last.isUndefined() && !last.isNull())
        return std::nullopt;
    return stats;
}

StatisticsService::StatisticsService(
    platform::UserDefaults& store, platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
{
    // The order matters: the streak check reads the loaded record and may reset it, and the
    // published values are then computed from that result.
    m_stats = load();
    checkStreakOnLaunch();
    refreshPublishedValues();
}

StatisticsService& StatisticsService::shared()
{
    // Created on the first call, with thread-safe initialization of the function-local static, and
    // not given a Qt parent.
    static auto* service
        = new StatisticsService(platform::UserDefaults::standard(), platform::Clock::system());
    return *service;
}

QDate StatisticsService::today() const
{
    // Taken from the injected clock, so every day key and streak decision follows that clock
    // rather than reading system time directly.
    return m_clock.now().toLocalTime().date();
}

std::optional<QDate> StatisticsService::date(const QString& dayKey)
{
    // The pattern rejects any text that is not exactly four, two and two digits before parsing
    // begins. A well-shaped but impossible day such as "2023-02-30" then fails isValid.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!pattern.match(dayKey).hasMatch()) return std::nullopt;
    const QDate date = QDate::fromString(dayKey, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Counts each change from a separator to a non-separator, so "  hello  world " gives 2 and an
// empty or all-space string gives 0. Iteration is by UTF-16 unit, so a surrogate pair counts as
// part of one run.
qint64 StatisticsService::countWords(const QString& text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        // Unicode white space, line and paragraph separators included.
        const bool space
            = c.isSpace() || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

StatisticsService::PersistentStats StatisticsService::load()
{
    // The empty record replaces it at once: an unreadable one is kept aside first, and when
    // that fails the store refuses the overwrite.
    return m_store.loadData(statsKey, PersistentStats::fromJson).value_or(PersistentStats());
}

void StatisticsService::saveLater()
{
    // The lambda captures a copy of m_stats at call time, so later records do not alter a pending
    // write. It encodes the copy to bytes and parses them back into a QJsonValue. When toJson
    // refuses, because a seconds figure is non-finite, the lambda returns nullopt to the store.
    m_store.setJsonLater(statsKey, [stats = m_stats]() -> std::optional<QJsonValue> {
        const auto bytes = stats.toJson();
        if (!bytes) return std::nullopt;
        return QJsonValue(QJsonDocument::fromJson(*bytes).object());
    });
}

void StatisticsService::checkStreakOnLaunch()
{
    const auto last = m_stats.lastDictationDate ? date(*m_stats.lastDictationDate) : std::nullopt;
    // The streak survives launch only when the last dictation was today or yesterday (daysTo is 0
    // or 1), or on a date after today. A save is scheduled only when the streak is reset.
    if (!last || last->daysTo(today()) >= 2) {
        m_stats.streakDays = 0;
        saveLater();
    }
}

// Rules: the first dictation ever sets the streak to 1, and another dictation on the same day
// leaves it unchanged. The next calendar day adds 1, held at the qint64 maximum, and a gap of two
// or more days restarts it at 1. A stored date that is unparsable or later than today leaves the
// count unchanged. In every case today's key becomes the last date.
void StatisticsService::updateStreak()
{
    const QDate now = today();
    const QString key = dayKey(now);
    if (!m_stats.lastDictationDate) {
        m_stats.streakDays = 1;
    } else if (*m_stats.lastDictationDate != key) {
        if (const auto last = date(*m_stats.lastDictationDate)) {
            const qint64 days = last->daysTo(now);
            if (days == 1) {
                m_stats.streakDays = m_stats.streakDays < std::numeric_limits<qint64>::max()
                    ? m_stats.streakDays + 1
                    : m_stats.streakDays;
            } else if (days > 1) {
                m_stats.streakDays = 1;
            }
        }
    }
    m_stats.lastDictationDate = key;
}

// Every call counts as one transcription, even when the text has zero words.
void StatisticsService::record(const QString& text, double duration)
{
    const qint64 words = countWords(text);
    const QString key = dayKey(today());
    // One record, one save: totals, day and streak reach the disk together or not at all.
    m_stats.totalWords += words;
    m_stats.totalDictationSeconds += duration;
    m_stats.totalTranscriptions += 1;
    // value() returns a zeroed DailyStats for a day with no bucket, so the first record of a day
    // starts from zero. The bucket is copied, updated and inserted back.
    DailyStats bucket = m_stats.dailyStats.value(key);
    bucket.words += words;
    bucket.dictationSeconds += duration;
    bucket.transcriptions += 1;
    m_stats.dailyStats.insert(key, bucket);
    // The streak is updated before saveLater, so the copy captured for the save includes it.
    updateStreak();
    saveLater();
    refreshPublishedValues();
    platform::logOut(QStringLiteral("[StatisticsService] Recorded: %1 words, %2s duration")
                         .arg(words)
                         .arg(shortestDecimal(duration)));
}

void StatisticsService::refreshPublishedValues()
{
    // The lambda assigns the value and emits the chosen change signal every time, even when the
    // value is unchanged. The pointer to member selects which signal to emit.
    const auto set = [this](auto& field, auto value, void (StatisticsService::*signal)()) {
        field = value;
        emit(this->*signal)();
    };
    const PeriodStats all = periodFrom(
        m_stats.totalWords, m_stats.totalDictationSeconds, m_stats.totalTranscriptions);
    // Today's words come from today's bucket and are zero when that bucket does not exist yet.
    const qint64 todayWords = m_stats.dailyStats.value(dayKey(today())).words;
    set(m_totalDictatedWords, m_stats.totalWords, &StatisticsService::totalDictatedWordsChanged);
    set(m_totalDictationTime, m_stats.totalDictationSeconds,
        &StatisticsService::totalDictationTimeChanged);
    set(m_totalTranscriptions, m_stats.totalTranscriptions,
        &StatisticsService::totalTranscriptionsChanged);
    set(m_totalSavedMinutes, all.savedMinutes, &StatisticsService::totalSavedMinutesChanged);
    set(m_averageWPM, all.wordsPerMinute, &StatisticsService::averageWPMChanged);
    set(m_todayDictatedWords, todayWords, &StatisticsService::todayDictatedWordsChanged);
    set(m_todaySavedMinutes, double(todayWords) / averageTypingWPM,
        &StatisticsService::todaySavedMinutesChanged);
    set(m_streakDays, m_stats.streakDays, &StatisticsService::streakDaysChanged);
}

// Sums the buckets of the last `days` local dates, today included, so 7 covers today and the six
// days before it. Dates without a bucket add nothing.
PeriodStats StatisticsService::aggregateStats(int days) const
{
    qint64 words = 0;
    double seconds = 0;
    qint64 transcriptions = 0;
    const QDateTime now = m_clock.now().toLocalTime();
    for (int i = 0; i < days; ++i) {
        // An out-of-range date is invalid and is skipped, as are dates with no bucket.
        const QDate day = now.addDays(-i).date();
        if (!day.isValid()) continue;
        const auto it = m_stats.dailyStats.constFind(dayKey(day));
        if (it == m_stats.dailyStats.cend()) continue;
        words += it->words;
        seconds += it->dictationSeconds;
        transcriptions += it->transcriptions;
    }
    return periodFrom(words, seconds, transcriptions);
}

PeriodStats StatisticsService::stats(StatsPeriod period) const
{
    switch (period) {
    case StatsPeriod::today: {
        // The today period reads its single bucket directly. The all-time period uses the running
        // totals rather than summing the buckets.
        const DailyStats bucket = m_stats.dailyStats.value(dayKey(today()));
        return periodFrom(bucket.words, bucket.dictationSeconds, bucket.transcriptions);
    }
    case StatsPeriod::week:
        return aggregateStats(7);
    case StatsPeriod::month:
        return aggregateStats(30);
    case StatsPeriod::allTime:
        return periodFrom(
            m_stats.totalWords, m_stats.totalDictationSeconds, m_stats.totalTranscriptions);
    }
    return {};
}

// Below one minute the value shows as seconds rounded by printf, so 0.5 gives "30 sec". Below
// sixty it shows rounded minutes. From sixty up it shows whole hours and the truncated remainder,
// so 125 gives "2h 5m". NaN fails both comparisons and gives "0h 0m".
QString formatTimeSaved(double minutes)
{
    const auto whole = [](double value) {
        // Clamp before converting: a huge or non-finite figure must not overflow.
        if (!std::isfinite(value)) return qint64(0);
        return qint64(std::clamp(value, -9.0e18, 9.0e18));
    };
    char buffer[64];
    if (minutes < 1) {
        std::snprintf(buffer, sizeof buffer, "%.0f sec", minutes * 60);
        return QString::fromLatin1(buffer);
    }
    if (minutes < 60) {
        std::snprintf(buffer, sizeof buffer, "%.0f min", minutes);
        return QString::fromLatin1(buffer);
    }
    return QStringLiteral("%1h %2m").arg(whole(minutes / 60)).arg(whole(std::fmod(minutes, 60)));
}
