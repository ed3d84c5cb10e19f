#pragma once

#include <functional>

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

namespace platform {

// How far opening a connection to the sound server got; each caller words a failure its own way.
enum class PulseOpening { noLoop, noContext, refused, connecting };

// A new context on `loop` whose states go to `changed`. It never waits inside libpulse for a
// server that is not there (no autospawn, no NOFAIL): the state callback tells the rest.
// `context` stays null when libpulse cannot make one; a connect refused at once leaves its
// reason in pa_context_errno(context).
PulseOpening connectPulseContext(
    pa_threaded_mainloop* loop, pa_context*& context, pa_context_notify_cb_t changed, void* data);

// A new loop, not yet running, with a context connecting on it as above.
PulseOpening openPulseConnection(
    pa_threaded_mainloop*& loop, pa_context*& context, pa_context_notify_cb_t changed, void* data);

// Unhooks every callback first, so nothing of ours is called while they go.
void dropPulseStream(pa_stream*& stream);
void dropPulseContext(pa_context*& context);

// Ends a connection without waiting for the server. Under the loop's lock `underLock` runs
// (the owner stops listening there), then the stream and the context go; the loop is stopped
// and freed only after the lock is released. Never call it from the loop's own thread:
// libpulse asserts when a loop is freed from there or while it still runs.
void closePulseConnection(pa_threaded_mainloop*& loop, pa_context*& context, pa_stream*& stream,
    const std::function<void()>& underLock);

} // namespace platform
