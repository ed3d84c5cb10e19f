#pragma once

#include <sched.h>

#include <QByteArray>
#include <QList>

// This test process's CPUs and threads, as the kernel reports them.
namespace thisprocess {

// The CPUs the calling thread may run on.
QList<int> allowedCpus();

// Restricts the calling thread (and the threads it starts later) to `cpus` and gives the
// previous set back when it goes, however the test ends.
class CpuRestriction
{
public:
    explicit CpuRestriction(const QList<int>& cpus);
    ~CpuRestriction();
    CpuRestriction(const CpuRestriction&) = delete;
    CpuRestriction& operator=(const CpuRestriction&) = delete;
    bool applied() const { return m_applied; }

private:
    cpu_set_t m_previous;
    bool m_applied = false;
};

// The threads of this process whose name (/proc/self/task/*/comm) is `name`.
int threadsNamed(const QByteArray& name);

// The calling thread's name.
QByteArray ownThreadName();

} // namespace thisprocess
