#include "support/SyncFailure.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>

namespace {

std::atomic<int> g_active { 0 };
std::atomic<int> g_failed { 0 };

template <typename Function> Function* next(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    if (g_active.load() > 0) {
        ++g_failed;
        errno = EIO;
        return -1;
    }
    static auto* real = next<int(int)>("fsync");
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    if (g_active.load() > 0) {
        ++g_failed;
        errno = EIO;
        return -1;
    }
    static auto* real = next<int(int)>("fdatasync");
    return real(fd);
}

SyncFailure::SyncFailure()
{
    g_failed = 0;
    ++g_active;
}

SyncFailure::~SyncFailure()
{
    --g_active;
}

int SyncFailure::failedSyncs()
{
    return g_failed.load();
}
