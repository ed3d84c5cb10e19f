/*
 * Estimates idle cores from two /proc/stat samples and turns them into a whisper.cpp thread count.
 * threadsNow reads the file, sleeps for the window and reads it again. between() then compares the
 * parsed readings over the allowed CPUs, and threadsFor scales the result to physical cores.
 */
#include "platform/IdleCores.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include <QFile>

#include "platform/CpuTopology.h"

namespace platform {

IdleCores::Reading IdleCores::parse(const QByteArray& procStat)
{
    Reading reading;
    for (const QByteArray& line : procStat.split('\n')) {
        if (!line.startsWith("cpu")) continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // cpuN user nice system idle iowait irq softirq steal guest guest_nice; guest time is
        // already counted in user and nice.
        if (fields.size() < 5) continue;
        // The summing line is plain "cpu", so its empty suffix leaves cpu at -1.
        const QByteArray name = fields[0].mid(3);
        int cpu = -1;
        if (!name.isEmpty()) {
            bool ok = false;
            cpu = name.toInt(&ok);
            if (!ok || cpu < 0) continue;
        }
        Times times;
        bool valid = true;
        // Fields 1 to 8, user through steal, make up the total; fields 4 and 5, idle and iowait,
        // also count as idle. One unparsable field drops the whole line.
        for (int i = 1; i < fields.size() && i <= 8; ++i) {
            bool ok = false;
            const quint64 value = fields[i].toULongLong(&ok);
            if (!ok) valid = false;
            times.total += value;
            if (i == 4 || i == 5) times.idle += value;
        }
        if (valid) reading.insert(cpu, times);
    }
    return reading;
}

IdleCores::Reading IdleCores::read()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse(file.readAll());
}

QList<int> IdleCores::allowedCpus()
{
    QList<int> cpus;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // On failure the empty list makes threadsNow fall back to physical cores less one.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.append(cpu);
    return cpus;
}

static double idleShare(const IdleCores::Times& before, const IdleCores::Times& after)
{
    // -1 marks a window with no ticks or with an idle counter that went back; per-CPU sums count
    // it as no idle time.
    if (after.total <= before.total || after.idle < before.idle) return -1;
    return std::clamp(
        double(after.idle - before.idle) / double(after.total - before.total), 0.0, 1.0);
}

double IdleCores::between(const Reading& before, const Reading& after, const QList<int>& cpus)
{
    qsizetype known = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.key() >= 0 && before.contains(it.key())) ++known;
    // The summing line is used only when every numbered CPU is allowed. known counts the CPUs
    // present in both readings, so a share of 0.5 over 8 CPUs gives 4 idle cores.
    const bool all = known > 0 && std::all_of(after.keyBegin(), after.keyEnd(), [&](int cpu) {
        return cpu < 0 || cpus.contains(cpu);
    });
    if (all && before.contains(-1) && after.contains(-1)) {
        const double share = idleShare(before[-1], after[-1]);
        if (share >= 0) return share * double(known);
    }
    double idle = 0;
    for (int cpu : cpus) {
        if (!before.contains(cpu) || !after.contains(cpu)) continue;
        idle += std::max(0.0, idleShare(before[cpu], after[cpu]));
    }
    return idle;
}

int IdleCores::threadsFor(double idle, int cpus, int physical)
{
    physical = std::max(1, physical);
    if (cpus < 1) return physical;
    // With 8 idle of 16 CPUs on 8 physical cores, perCore is 0.5, and 8 × 0.5 rounds to 4 threads.
    const double perCore = double(physical) / double(std::max(cpus, physical));
    return std::clamp(int(std::lround(idle * perCore)), 1, physical);
}

int IdleCores::threadsNow(std::chrono::milliseconds window)
{
    const int physical = physicalCoreCount();
    const QList<int> cpus = allowedCpus();
    const Reading before = read();
    if (before.isEmpty() || cpus.isEmpty()) return std::max(1, physical - 1);
    std::this_thread::sleep_for(window);
    return threadsFor(between(before, read(), cpus), int(cpus.size()), physical);
}

} // namespace platform
