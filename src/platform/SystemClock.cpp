/*
 * Implements Clock on real time: wall time from the system, monotonic milliseconds from a timer
 * started at construction, sleeps as coroutine waits, and tickers that forward QTimer timeouts as
 * tick. Clock::system returns one shared instance built on first call.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <QCoroTimer>

namespace platform {
namespace {

class SystemTicker : public Ticker
{
public:
    explicit SystemTicker(QObject* parent)
        : Ticker(parent)
    {
        // Each timeout becomes a tick, repeating every interval until stop().
        connect(&m_timer, &QTimer::timeout, this, &Ticker::tick);
    }
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Counts from the first Clock::system() call, so wall-clock changes never move it.
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override
    {
        co_await QCoro::sleepFor(duration);
    }
    std::unique_ptr<Ticker> createTicker(QObject* parent) override
    {
        return std::make_unique<SystemTicker>(parent);
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace platform
