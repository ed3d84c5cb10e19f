#pragma once

#include <coroutine>
#include <vector>

#include "platform/Clock.h"

// A clock that moves only when the test says so. Sleepers and tickers fire in time order.
class FakeClock : public platform::Clock
{
public:
    explicit FakeClock(const QDateTime& start = QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    std::unique_ptr<platform::Ticker> createTicker(QObject* parent = nullptr) override;

    // Moves time forward, resuming each sleeper and firing each ticker at its due time.
    void advance(std::chrono::milliseconds duration);
    // Resumes the sleepers in due order as if their time had come, and those they start, up to
    // `limit` of them; tickers do not fire. A fixture calls it before its objects go: a step
    // left waiting on a clock that ends is never resumed and never freed.
    void finishSleepers(int limit = 1000);
    void setNow(const QDateTime& now) { m_now = now; }
    int pendingSleepers() const { return int(m_sleepers.size()); }

    struct Sleeper
    {
        qint64 due;
        std::coroutine_handle<> handle;
    };
    class FakeTicker;

private:
    friend class FakeTicker;
    // Moves the wall clock and the monotonic one together to `monotonicMs`.
    void moveTo(qint64 monotonicMs);
    // Takes the sleeper out and resumes it.
    void wake(std::vector<Sleeper>::iterator sleeper);
    QDateTime m_now;
    qint64 m_monotonicMs = 0;
    std::vector<Sleeper> m_sleepers;
    std::vector<FakeTicker*> m_tickers;
};
