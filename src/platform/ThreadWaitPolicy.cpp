#include "platform/ThreadWaitPolicy.h"

#include <cstdlib>

namespace platform {
namespace {

// libgomp, linked statically (cmake/WhisperCpp.cmake), reads the environment in a constructor
// without a priority; this one runs first. Its default spins up to 300,000 times before it
// sleeps: on a busy desktop a worker that waits at a barrier for a descheduled one burns the
// core that one needs (a 2 s transcription took 12 s). bench/busy: 10,000 spins were still
// 1.4-1.6x slower than the best thread count with as many busy programs as cores; 1,000 stays
// within 1.25 of it at every load and is as fast as 10,000 on a quiet machine.
[[gnu::constructor(101)]] void setWaitPolicy()
{
    if (!std::getenv("OMP_WAIT_POLICY") && !std::getenv("GOMP_SPINCOUNT"))
        setenv("GOMP_SPINCOUNT", ThreadWaitPolicy::kSpinCount, 0);
}

QString variable(const char* name)
{
    const char* value = std::getenv(name);
    return QStringLiteral("%1=%2").arg(
        QLatin1String(name), value ? QString::fromLocal8Bit(value) : QStringLiteral("(unset)"));
}

} // namespace

QString ThreadWaitPolicy::inEffect()
{
    return variable("OMP_WAIT_POLICY") + u' ' + variable("GOMP_SPINCOUNT");
}

} // namespace platform
