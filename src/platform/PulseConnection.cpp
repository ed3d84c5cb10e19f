/*
 * Opens and closes connections to the sound server through libpulse for callers that each keep
 * their own loop, context and stream. Opening creates a threaded loop and a context that starts
 * connecting on it, but it leaves the loop stopped, so the caller starts it. Every drop and close
 * takes its pointers by reference and nulls each one as it goes, so a second call on the same
 * pointers returns at once.
 */
#include "platform/PulseConnection.h"

#include <utility>

#include <pulse/subscribe.h>

namespace platform {

PulseOpening connectPulseContext(
    pa_threaded_mainloop* loop, pa_context*& context, pa_context_notify_cb_t changed, void* data)
{
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Quillmar");
    if (!context) return PulseOpening::noContext;
    pa_context_set_state_callback(context, changed, data);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return PulseOpening::refused;
    return PulseOpening::connecting;
}

PulseOpening openPulseConnection(
    pa_threaded_mainloop*& loop, pa_context*& context, pa_context_notify_cb_t changed, void* data)
{
    loop = pa_threaded_mainloop_new();
    if (!loop) return PulseOpening::noLoop;
    return connectPulseContext(loop, context, changed, data);
}

void dropPulseStream(pa_stream*& stream)
{
    if (!stream) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    // std::exchange nulls the caller's pointer before the unref, so the caller cannot use the
    // released stream again.
    pa_stream_unref(std::exchange(stream, nullptr));
}

void dropPulseContext(pa_context*& context)
{
    if (!context) return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(std::exchange(context, nullptr));
}

void closePulseConnection(pa_threaded_mainloop*& loop, pa_context*& context, pa_stream*& stream,
    const std::function<void()>& underLock)
{
    if (!loop) return;
    pa_threaded_mainloop_lock(loop);
    if (underLock) underLock();
    dropPulseStream(stream);
    dropPulseContext(context);
    pa_threaded_mainloop_unlock(loop);
    // The stop comes only after the unlock, because stopping waits for the loop's thread, and that
    // thread may be blocked on this lock.
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(std::exchange(loop, nullptr));
}

} // namespace platform
