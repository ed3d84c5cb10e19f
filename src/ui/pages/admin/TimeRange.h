#pragma once

#include <optional>

#include <QList>
#include <QString>

// The dashboard's time-range picker.
enum class TimeRange { day, week, month, year };

QString rawValue(TimeRange range);
// Exactly the four raw values, case-sensitive.
std::optional<TimeRange> timeRangeFromRawValue(const QString& text);
const QList<TimeRange>& allTimeRanges();
