/*
 * Maps each dashboard time range to its raw text and back: rawValue gives the text, and
 * timeRangeFromRawValue scans allTimeRanges for the range whose text is equal.
 */
#include "ui/pages/admin/TimeRange.h"

QString rawValue(TimeRange range)
{
    switch (range) {
    case TimeRange::day:
        return QStringLiteral("24h");
    case TimeRange::week:
        return QStringLiteral("7d");
    case TimeRange::month:
        return QStringLiteral("30d");
    case TimeRange::year:
        return QStringLiteral("1y");
    }
    return {};
}

std::optional<TimeRange> timeRangeFromRawValue(const QString& text)
{
    // The match is exact, so a differently cased text such as "7D" matches no range and yields
    // nullopt.
    for (const TimeRange range : allTimeRanges())
        if (rawValue(range) == text) return range;
    return std::nullopt;
}

const QList<TimeRange>& allTimeRanges()
{
    static const QList<TimeRange> ranges { TimeRange::day, TimeRange::week, TimeRange::month,
        TimeRange::year };
    return ranges;
}
