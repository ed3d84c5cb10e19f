/*
 * Counts the distinct physical cores among the CPUs this process may run on, by reading each
 * allowed CPU's package and core ids from sysfs.
 */
#include "platform/CpuTopology.h"

#include <sched.h>

#include <QFile>
#include <QSet>
#include <QThread>

namespace platform {

static QByteArray readTopology(int cpu, const char* name)
{
    QFile file(QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/%2")
                   .arg(cpu)
                   .arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().trimmed();
}

int physicalCoreCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return QThread::idealThreadCount();
    QSet<QByteArray> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        const QByteArray package = readTopology(cpu, "physical_package_id");
        const QByteArray core = readTopology(cpu, "core_id");
        // One CPU without topology files makes the whole count fall back to the number of allowed
        // logical CPUs, at least 1.
        if (package.isEmpty() || core.isEmpty()) return qMax(1, CPU_COUNT(&allowed));
        // Core ids repeat across packages, so the key joins both, as in "0:3".
        cores.insert(package + ':' + core);
    }
    return qMax(1, int(cores.size()));
}

} // namespace platform
