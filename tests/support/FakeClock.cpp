/*
 * Simulates monotonic and wall time for tests. Coroutines that await sleep() are parked as pairs
 * of due time and handle. Tickers register with the clock when built and unregister when
 * destroyed. advance() repeatedly finds the earliest due sleeper or tick, moves both clocks there,
 * resumes or fires it, and runs queued events. If the clock is destroyed first, each ticker
 * forgets it so its own destructor does not touch the freed list.
 */
#include "support/FakeClock.h"

#include <algorithm>

#include <QCoreApplication>

class FakeClock::FakeTicker : public platform::Ticker
{
public:
    FakeTicker(FakeClock& clock, QObject* parent)
        : platform::Ticker(parent)
        , m_clock(&clock)
    {
        clock.m_tickers.push_back(this);
    }
    ~FakeTicker() override
    {
        if (m_clock) std::erase(m_clock->m_tickers, this);
    }
    void start(std::chrono::milliseconds interval) override
    {
        // Intervals below 1 ms become 1. A zero interval would leave the next due time unchanged
        // after each tick, and advance() would loop forever at one instant.
        m_interval = std::max<qint64>(1, interval.count());
        // The first tick is due one interval after now. For example, start(250ms) at 1000 gives
        // ticks at 1250, 1500, and so on.
        m_next = m_clock ? m_clock->m_monotonicMs + m_interval : 0;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    FakeClock* m_clock;
    qint64 m_interval = 0;
    qint64 m_next = 0;
    bool m_active = false;
};

FakeClock::FakeClock(const QDateTime& start)
    : m_now(start)
{ }

FakeClock::~FakeClock()
{
    for (auto* ticker : m_tickers)
        ticker->m_clock = nullptr;
}

namespace {
struct SleepAwaiter
{
    std::vector<FakeClock::Sleeper>& sleepers;
    qint64 due;
    bool await_ready() const noexcept { return false; }
    // The handle is stored rather than resumed, so sleep() returns only when advance() or
    // finishSleepers() wakes it.
    void await_suspend(std::coroutine_handle<> handle) { sleepers.push_back({ due, handle }); }
    void await_resume() const noexcept { }
};
} // namespace

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration)
{
    // Negative durations are clamped to 0, so the step is due now, but it still waits: even
    // advance(0ms) wakes it, because its due time is not past the target.
    co_await SleepAwaiter { m_sleepers, m_monotonicMs + std::max<qint64>(0, duration.count()) };
}

std::unique_ptr<platform::Ticker> FakeClock::createTicker(QObject* parent)
{
    return std::make_unique<FakeTicker>(*this, parent);
}

void FakeClock::moveTo(qint64 monotonicMs)
{
    // The wall clock moves by the same amount as the monotonic one, so a setNow() jump persists
    // across later advances.
    m_now = m_now.addMSecs(monotonicMs - m_monotonicMs);
    m_monotonicMs = monotonicMs;
}

void FakeClock::wake(std::vector<Sleeper>::iterator sleeper)
{
    // The handle is copied and the entry erased before resuming, because the resumed code may add
    // or remove sleepers and invalidate the iterator.
    const std::coroutine_handle<> handle = sleeper->handle;
    m_sleepers.erase(sleeper);
    handle.resume();
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    const qint64 target = m_monotonicMs + duration.count();
    // One sleeper or tick at a time, looked up afresh after each: what one runs may delete
    // tickers (its own too), add new ones or end other sleepers.
    for (;;) {
        // target + 1 stands for "nothing due"; any due time at or before the target lowers it.
        qint64 next = target + 1;
        for (const auto& sleeper : m_sleepers)
            next = std::min(next, sleeper.due);
        for (const auto* ticker : m_tickers)
            if (ticker->m_active) next = std::min(next, ticker->m_next);
        if (next > target) break;
        moveTo(next);
        // When a sleeper and a tick are due at the same instant, the sleeper goes first.
        const auto sleeper = std::find_if(m_sleepers.begin(), m_sleepers.end(),
            [next](const Sleeper& candidate) { return candidate.due <= next; });
        if (sleeper != m_sleepers.end()) {
            wake(sleeper);
        } else {
            const auto ticker = std::find_if(
                m_tickers.begin(), m_tickers.end(), [next](const FakeTicker* candidate) {
                    return candidate->m_active && candidate->m_next <= next;
                });
            (*ticker)->m_next += (*ticker)->m_interval;
            emit(*ticker)->tick();
        }
        QCoreApplication::processEvents();
    }
    // Even when nothing was due, both clocks land exactly on the target.
    moveTo(target);
    QCoreApplication::processEvents();
}

void FakeClock::finishSleepers(int limit)
{
    for (; limit > 0 && !m_sleepers.empty(); --limit) {
        const auto sleeper = std::min_element(m_sleepers.begin(), m_sleepers.end(),
            [](const Sleeper& a, const Sleeper& b) { return a.due < b.due; });
        // A sleeper whose time has already passed wakes without moving the clock backwards.
        if (sleeper->due > m_monotonicMs) moveTo(sleeper->due);
        wake(sleeper);
        QCoreApplication::processEvents();
    }
}
