#pragma once

#include <functional>

#include <QString>

namespace platform {

// whisper.cpp's and ggml's log, routed into the app's, each line as "[whisper.cpp] <text>":
// errors on standard output and as errors in the system log, warnings likewise as warnings,
// the engine's progress chatter in the system log at the debug level only. Once per process,
// before the engine's first call; the engine then logs from any thread.
void routeEngineLog();

// One engine call (a load, an inference) on this thread, for as long as it lives. What the
// engine logs on its way out of a call that is being stopped (a cancel, the quit) is the
// stop's echo, not a fault: it goes to the debug level.
class EngineLogScope
{
public:
    // `stopping` is asked at each line, on the engine's thread; it must not wait.
    explicit EngineLogScope(std::function<bool()> stopping);
    ~EngineLogScope();
    EngineLogScope(const EngineLogScope&) = delete;
    EngineLogScope& operator=(const EngineLogScope&) = delete;

    // The first error the engine logged in this call, an echo aside: the cause, where the
    // engine's later lines name only its consequences ("failed to load model").
    QString firstError() const { return m_firstError; }

private:
    friend struct EngineLogLines;
    std::function<bool()> m_stopping;
    QString m_firstError;
    EngineLogScope* m_outer;
};

} // namespace platform
