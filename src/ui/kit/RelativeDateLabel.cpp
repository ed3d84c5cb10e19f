/*
 * Keeps a caption label's text equal to relativeText(m_date, clock.now()), refreshing it at
 * construction, on setDate() and on each tick of a ticker made by the injected clock.
 */
#include "ui/kit/RelativeDateLabel.h"

#include "platform/Clock.h"

RelativeDateLabel::RelativeDateLabel(platform::Clock& clock, const QDateTime& date, QWidget* parent)
    : StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, parent)
    , m_clock(clock)
    , m_date(date)
    , m_ticker(clock.createTicker())
{
    connect(m_ticker.get(), &platform::Ticker::tick, this, &RelativeDateLabel::refresh);
    m_ticker->start(kRefreshInterval);
    refresh();
}

RelativeDateLabel::~RelativeDateLabel() = default;

void RelativeDateLabel::setDate(const QDateTime& date)
{
    m_date = date;
    refresh();
}

QString RelativeDateLabel::relativeText(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    // The absolute gap is measured so past and future dates share one path; the sign only chooses
    // the "in " prefix at the end.
    const qint64 elapsed = seconds < 0 ? -seconds : seconds;
    if (elapsed < 60) return QStringLiteral("less than a minute");
    const qint64 minutes = elapsed / 60;
    // Days, remaining hours and remaining minutes: 1 day and 5 minutes is 1445 minutes, giving {1,
    // 0, 5}, so the loop writes "1 day" and stops at the zero hours.
    const qint64 parts[] = { minutes / 1440, minutes / 60 % 24, minutes % 60 };
    const char* names[] = { "day", "hour", "minute" };
    QStringList words;
    for (int i = 0; i < 3 && words.size() < 2; ++i) {
        // Two units side by side, never with a gap: "1 day, 5 minutes" would skip the hours.
        if (parts[i] == 0) {
            if (!words.isEmpty()) break;
            continue;
        }
        words << QStringLiteral("%1 %2%3")
                     .arg(parts[i])
                     .arg(QLatin1String(names[i]))
                     .arg(parts[i] == 1 ? QString() : QStringLiteral("s"));
    }
    const QString text = words.join(QStringLiteral(", "));
    return seconds < 0 ? QStringLiteral("in ") + text : text;
}

void RelativeDateLabel::refresh()
{
    setText(relativeText(m_date, m_clock.now()));
}
