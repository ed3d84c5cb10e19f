/*
 * Turns statistics into display text. printed formats a double through snprintf, and whole turns a
 * double into qint64 without overflowing. count shortens large numbers to thousands,
 * timeSavedCompact picks seconds, minutes or hours, and wordsPerMinute rounds to a whole number.
 */
#include "ui/pages/stats/StatsText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace statstext {

namespace {

QString printed(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    // The formats used here produce ASCII only, so Latin-1 decoding is enough. Output longer than
    // 63 characters is truncated by snprintf.
    return QString::fromLatin1(buffer);
}

qint64 whole(double value)
{
    // A huge or non-finite figure must not overflow the conversion.
    if (!std::isfinite(value)) return 0;
    // The bounds of ±9e18 lie inside qint64's range of about ±9.22e18.
    return qint64(std::clamp(value, -9.0e18, 9.0e18));
}

} // namespace

QString count(qint64 n)
{
    if (n > 999) return printed("%.1fK", double(n) / 1000);
    return QString::number(n);
}

QString timeSavedCompact(double minutes)
{
    if (minutes < 1) return printed("%.0f sec", minutes * 60);
    // Rounding can reach the next unit: 59.6 reads "60 min".
    if (minutes < 60) return printed("%.0f min", minutes);
    // Both parts are truncated. For 125.7 minutes, hours is 2 and the remainder 5.7 becomes 5,
    // giving "2h 5m". For 120.4 the remainder is 0, giving "2h".
    const qint64 hours = whole(minutes / 60);
    const qint64 rest = whole(std::fmod(minutes, 60));
    if (rest != 0) return QStringLiteral("%1h %2m").arg(hours).arg(rest);
    return QStringLiteral("%1h").arg(hours);
}

QString wordsPerMinute(double wpm)
{
    return printed("%.0f", wpm) + QStringLiteral(" WPM");
}

} // namespace statstext
