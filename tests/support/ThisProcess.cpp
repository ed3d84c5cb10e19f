#include "support/ThisProcess.h"

#include <QDir>
#include <QFile>

namespace thisprocess {

namespace {

QByteArray firstLine(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

} // namespace

QList<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QList<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.append(cpu);
    return cpus;
}

CpuRestriction::CpuRestriction(const QList<int>& cpus)
{
    CPU_ZERO(&m_previous);
    if (sched_getaffinity(0, sizeof m_previous, &m_previous) != 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus)
        CPU_SET(cpu, &set);
    m_applied = sched_setaffinity(0, sizeof set, &set) == 0;
}

CpuRestriction::~CpuRestriction()
{
    if (m_applied) sched_setaffinity(0, sizeof m_previous, &m_previous);
}

int threadsNamed(const QByteArray& name)
{
    int count = 0;
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks)
        if (firstLine(QStringLiteral("/proc/self/task/%1/comm").arg(task)) == name) ++count;
    return count;
}

QByteArray ownThreadName()
{
    return firstLine(QStringLiteral("/proc/thread-self/comm"));
}

} // namespace thisprocess
