#pragma once

#include <chrono>
#include <memory>

#include <QDateTime>

#include "ui/kit/StyledLabel.h"

namespace platform {
class Clock;
class Ticker;
} // namespace platform

// A date shown as the time elapsed until now ("5 minutes", "2 hours, 10 minutes",
// "3 days, 1 hour"), in the caption style and secondary colour, kept current by a 60 s
// ticker of the injected clock while the label lives.
//   auto* when = new RelativeDateLabel(clock, record.timestamp, this);
class RelativeDateLabel : public StyledLabel
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRefreshInterval { 60 };

    RelativeDateLabel(platform::Clock& clock, const QDateTime& date, QWidget* parent = nullptr);
    ~RelativeDateLabel() override;

    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);
    // The two largest whole units of the time between `date` and `now` (days, hours,
    // minutes); "less than a minute" below one minute, "in ..." for a date still to come.
    static QString relativeText(const QDateTime& date, const QDateTime& now);

private:
    void refresh();

    platform::Clock& m_clock;
    QDateTime m_date;
    std::unique_ptr<platform::Ticker> m_ticker;
};
