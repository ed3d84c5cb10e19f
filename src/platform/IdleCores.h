#pragma once

#include <chrono>

#include <QByteArray>
#include <QHash>
#include <QList>

namespace platform {

// How many of this process's cores other programs leave idle right now, from /proc/stat, and
// how many whisper.cpp threads that allows.
class IdleCores
{
public:
    // One CPU's cumulative times, in the kernel's clock ticks.
    struct Times
    {
        quint64 idle = 0; // idle and iowait
        quint64 total = 0;
    };
    // Keyed by CPU number; -1 is the line that sums all CPUs.
    using Reading = QHash<int, Times>;

    static Reading parse(const QByteArray& procStat);
    static Reading read();

    // The CPUs this process may run on.
    static QList<int> allowedCpus();

    // Idle cores between two readings among `cpus`. When `cpus` covers every CPU of the
    // readings, the summing line is used: the kernel rounds each line to a tick once, so a
    // short window is measured to a tick instead of a tick per CPU.
    static double between(const Reading& before, const Reading& after, const QList<int>& cpus);

    // Threads for a transcription with `idle` idle cores out of `cpus` logical CPUs on
    // `physical` physical cores: every idle core, counted in physical cores, at least one.
    static int threadsFor(double idle, int cpus, int physical);

    // Blocking: reads /proc/stat `window` apart and applies threadsFor. Without /proc/stat,
    // the physical cores less one, at least one.
    static int threadsNow(std::chrono::milliseconds window);
};

} // namespace platform
