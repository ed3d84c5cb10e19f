#include "support/ResourceWatch.h"

#include <ctime>

#include <QFile>

namespace {

// A line of /proc/self/status ("VmHWM:  1234 kB") in bytes.
qint64 statusBytes(const QByteArray& name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(name + ':')) continue;
        return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// This thread's CPU time in milliseconds.
qint64 threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

ResourceWatch::ResourceWatch()
{
    // "5" resets the peak to the current size: earlier tests' peaks do not count.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    m_startBytes = statusBytes("VmRSS");
    m_clock.start();
    m_lastBusy = threadCpuMs();
    m_heartbeat.setInterval(20);
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_heartbeat, &QTimer::timeout, [this] {
        const qint64 now = m_clock.elapsed();
        m_longestGap = qMax(m_longestGap, now - m_lastBeat);
        m_lastBeat = now;
        const qint64 busy = threadCpuMs();
        m_longestBusy = qMax(m_longestBusy, busy - m_lastBusy);
        m_lastBusy = busy;
    });
    m_heartbeat.start();
}

qint64 ResourceWatch::longestGapMs() const
{
    // A beat still to come counts too: the loop may be stuck right now.
    return qMax(m_longestGap, m_clock.elapsed() - m_lastBeat);
}

qint64 ResourceWatch::longestBusyMs() const
{
    return qMax(m_longestBusy, threadCpuMs() - m_lastBusy);
}

qint64 ResourceWatch::peakGrowthBytes() const
{
    return statusBytes("VmHWM") - m_startBytes;
}

QByteArray ResourceWatch::summary() const
{
    return QByteArray("longest event-loop gap ") + QByteArray::number(longestGapMs()) + " ms (busy "
        + QByteArray::number(longestBusyMs()) + " ms), peak memory +"
        + QByteArray::number(peakGrowthBytes() >> 20) + " MB";
}
