/*
 * Builds medium date and time strings by cutting parts out of a locale's long formats with regular
 * expressions, then formats the local time with them.
 */
#include "platform/DateStyle.h"

#include <QRegularExpression>

namespace platform {

namespace {

QString mediumDatePattern(const QLocale& locale)
{
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // The weekday and the punctuation that joins it to the rest.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

QString timePattern(const QLocale& locale, TimeStyle style)
{
    if (style == TimeStyle::shortStyle) return locale.timeFormat(QLocale::ShortFormat);
    QString pattern = locale.timeFormat(QLocale::LongFormat);
    // Removes the zone letters with any parentheses and leading space: "h:mm:ss AP t" becomes
    // "h:mm:ss AP".
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?"));
    pattern.remove(zone);
    return pattern.trimmed();
}

} // namespace

QString formatDate(
    const QDateTime& date, DateStyle dateStyle, TimeStyle timeStyle, const QLocale& locale)
{
    const QDateTime local = date.toLocalTime();
    QStringList parts;
    if (dateStyle == DateStyle::medium) parts << locale.toString(local, mediumDatePattern(locale));
    if (timeStyle != TimeStyle::none)
        parts << locale.toString(local, timePattern(locale, timeStyle));
    return parts.join(QStringLiteral(", "));
}

} // namespace platform
