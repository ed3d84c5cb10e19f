#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace platform {

// The desktop's date and time styles: Qt's locales know a short and a long form; the medium
// form is the long date without its weekday and with the month abbreviated ("Mar 5, 2025"),
// and the medium time is the long time without its zone ("3:05:09 PM").
enum class DateStyle { none, medium };
enum class TimeStyle { none, shortStyle, medium };

// `date` in local time, date then time joined by ", " (both as the locale writes them).
QString formatDate(
    const QDateTime& date, DateStyle dateStyle, TimeStyle timeStyle, const QLocale& locale = {});

} // namespace platform
