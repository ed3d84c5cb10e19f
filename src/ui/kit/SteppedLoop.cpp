/*
 * Drives a looping animation: start() runs the elapsed clock and a precise 40 ms timer whose ticks
 * emit frame(), and progress() derives the position from elapsed time, so late ticks never make
 * the loop drift.
 */
#include "ui/kit/SteppedLoop.h"

#include <QTimerEvent>

SteppedLoop::SteppedLoop(std::chrono::milliseconds period, QObject* parent)
    : QObject(parent)
    , m_period(period)
{ }

void SteppedLoop::start()
{
    if (isRunning()) return;
    m_clock.start();
    m_timer.start(int(kFrame.count()), Qt::PreciseTimer, this);
}

void SteppedLoop::stop()
{
    m_timer.stop();
    m_clock.invalidate();
}

double SteppedLoop::progress() const
{
    if (!m_clock.isValid() || m_period.count() <= 0) return 0.0;
    // Example: a period of 1000 ms and 2350 ms elapsed give 350 / 1000 = 0.35.
    return double(m_clock.elapsed() % m_period.count()) / double(m_period.count());
}

void SteppedLoop::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) return QObject::timerEvent(event);
    emit frame();
}
