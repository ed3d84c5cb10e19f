#include "platform/RunQueue.h"

#include <algorithm>
#include <array>

#include <QFile>
#include <QThread>

namespace platform {
namespace {

int runnableNow()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // The line comes after one per CPU: a few kB in.
    const QByteArray text = file.readAll();
    static const QByteArray key = "\nprocs_running ";
    const qsizetype at = text.indexOf(key);
    if (at < 0) return -1;
    const qsizetype from = at + key.size();
    bool ok = false;
    const int count = text.mid(from, text.indexOf('\n', from) - from).toInt(&ok);
    return ok ? count : -1;
}

} // namespace

int otherRunnableTasks()
{
    // A single reading catches bursts (a compositor frame, a short-lived command).
    std::array<int, 5> readings {};
    for (size_t i = 0; i < readings.size(); ++i) {
        if (i > 0) QThread::usleep(2000);
        readings[i] = runnableNow();
        if (readings[i] < 0) return -1;
    }
    std::nth_element(readings.begin(), readings.begin() + 2, readings.end());
    // The reading thread is running itself.
    return std::max(0, readings[2] - 1);
}

int threadsForLoad(int cores, int otherRunnable)
{
    cores = std::max(1, cores);
    if (otherRunnable < 0) return cores;
    const int floor = (cores + 1) / 2;
    return std::clamp(cores - otherRunnable, floor, cores);
}

} // namespace platform
