#pragma once

#include <QElapsedTimer>
#include <QTimer>

// What a piece of work costs the process while the event loop runs it: the longest gap of a
// 20 ms heartbeat (how long the window would have frozen) and the growth of the peak resident
// memory since the watch started.
class ResourceWatch
{
public:
    ResourceWatch();
    qint64 longestGapMs() const;
    qint64 peakGrowthBytes() const;
    // "gap 12 ms, memory +3 MB", for failure messages.
    QByteArray summary() const;

private:
    QTimer m_heartbeat;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
    qint64 m_longestGap = 0;
    qint64 m_startBytes = 0;
};
