#include "platform/EngineAborts.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include <ggml.h>

namespace platform {
namespace {

void onEngineAbort(const char* message)
{
    // Several workers may fail at once: one reports, the others wait for its abort.
    static std::atomic_flag reporting = ATOMIC_FLAG_INIT;
    if (reporting.test_and_set()) {
        for (;;)
            ::pause();
    }
    const std::string line
        = std::string("[WhisperService] The speech engine failed, Quillmar stops: ") + message;
    const std::string out = line + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, out.data(), out.size());
    ::openlog("Quillmar", LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", line.c_str());
    // ggml aborts when this returns.
}

} // namespace

void reportEngineAborts()
{
    ::setenv("GGML_NO_BACKTRACE", "1", 1);
    ggml_set_abort_callback(&onEngineAbort);
}

} // namespace platform
