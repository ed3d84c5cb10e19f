#pragma once

#include <QElapsedTimer>
#include <QTimer>

// What a piece of work costs the process while the event loop runs it: the longest gap of a
// 20 ms heartbeat (how long the window would have frozen) and the growth of the peak resident
// memory since the watch started. A gap is counted in the main thread's CPU time as well: on a
// busy machine the scheduler alone makes wall-clock gaps of 100 ms and more, and what the code
// froze is the time it kept the thread busy between two beats.
class ResourceWatch
{
public:
    ResourceWatch();
    qint64 longestGapMs() const;
    // The most CPU time the main thread spent between two beats.
    qint64 longestBusyMs() const;
    qint64 peakGrowthBytes() const;
    // "gap 12 ms, memory +3 MB", for failure messages.
    QByteArray summary() const;

private:
    QTimer m_heartbeat;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
    qint64 m_longestGap = 0;
    qint64 m_lastBusy = 0;
    qint64 m_longestBusy = 0;
    qint64 m_startBytes = 0;
};
