#include "platform/PulsePlayback.h"

#include <algorithm>
#include <utility>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include "platform/PulseConnection.h"

namespace platform {

namespace {
// The stream's clock counts whole microseconds of what the output has played.
constexpr pa_usec_t kEndToleranceUsec = 1000;
constexpr pa_usec_t kPlayedPollUsec = 30 * PA_USEC_PER_MSEC;
} // namespace

// Everything the libpulse thread touches. Its callbacks run on that thread with the loop's
// lock held; the playback takes the lock for everything it does here after the thread runs.
struct PulsePlayback::Session
{
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // The start's limit until the stream is up, then the end's once everything is written.
    pa_time_event* deadline = nullptr;
    pa_time_event* playedPoll = nullptr;
    pa_sample_spec spec {};
    QByteArray samples;
    size_t written = 0;
    bool streamReady = false;
    bool draining = false;
    bool ended = false;
    // The end goes to it; cleared before the playback stops listening.
    PulsePlayback* owner = nullptr;

    ~Session() { close(); }

    pa_usec_t totalUsec() const { return pa_bytes_to_usec(uint64_t(samples.size()), &spec); }

    bool begin()
    {
        // No waiting for a server that is not there: a sound that cannot play now is dropped.
        if (openPulseConnection(mainloop, context, &Session::contextChanged, this)
            != PulseOpening::connecting)
            return false;
        setDeadline(pa_usec_t(kStartTimeout.count()) * PA_USEC_PER_MSEC);
        return pa_threaded_mainloop_start(mainloop) >= 0;
    }

    // Only the first end counts: the server's, a limit's or a failure's.
    void end(bool played, const QString& reason)
    {
        if (ended) return;
        ended = true;
        if (PulsePlayback* playback = owner)
            QMetaObject::invokeMethod(
                playback,
                [playback, played, reason] {
                    if (played)
                        emit playback->finished();
                    else
                        emit playback->failed(reason);
                },
                Qt::QueuedConnection);
    }

    QString contextError() const
    {
        return QString::fromUtf8(pa_strerror(pa_context_errno(context)));
    }

    void setDeadline(pa_usec_t fromNow)
    {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
        timeval when;
        pa_timeval_add(pa_gettimeofday(&when), fromNow);
        if (deadline)
            api->time_restart(deadline, &when);
        else
            deadline = api->time_new(api, &when, &Session::deadlinePassed, this);
    }

    static void deadlinePassed(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        auto* self = static_cast<Session*>(data);
        if (self->streamReady)
            self->end(true, {});
        else
            self->end(false, QStringLiteral("The sound server did not answer"));
    }

    static void contextChanged(pa_context* context, void* data)
    {
        auto* self = static_cast<Session*>(data);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->end(false, self->contextError());
            break;
        default:
            break;
        }
    }

    void openStream()
    {
        stream = pa_stream_new(context, "Quillmar playback", &spec, nullptr);
        if (!stream) {
            end(false, contextError());
            return;
        }
        pa_stream_set_state_callback(stream, &Session::streamChanged, this);
        pa_stream_set_write_callback(stream, &Session::writable, this);
        const auto flags
            = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream, nullptr, nullptr, flags, nullptr, nullptr) < 0)
            end(false, contextError());
    }

    static void streamChanged(pa_stream* stream, void* data)
    {
        auto* self = static_cast<Session*>(data);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            self->streamReady = true;
            // Nothing to write means nothing to wait for either.
            if (self->samples.isEmpty()) self->drain();
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            self->end(false, self->contextError());
            break;
        default:
            break;
        }
    }

    static void writable(pa_stream* stream, size_t length, void* data)
    {
        auto* self = static_cast<Session*>(data);
        const size_t left = size_t(self->samples.size()) - self->written;
        const size_t chunk = std::min(left, length);
        if (chunk > 0) {
            // libpulse copies the bytes: the buffer stays ours.
            if (pa_stream_write(stream, self->samples.constData() + self->written, chunk, nullptr,
                    0, PA_SEEK_RELATIVE)
                < 0) {
                self->end(false, self->contextError());
                return;
            }
            self->written += chunk;
        }
        if (self->written == size_t(self->samples.size())) self->drain();
    }

    // Everything is with the server: the end comes when it has played it, or when it should
    // have by the clock.
    void drain()
    {
        if (draining) return;
        draining = true;
        pa_usec_t played = 0;
        if (pa_stream_get_time(stream, &played) < 0) played = 0;
        const pa_usec_t total = totalUsec();
        setDeadline((total > played ? total - played : 0)
            + pa_usec_t(kDrainGrace.count()) * PA_USEC_PER_MSEC);
        if (pa_operation* op = pa_stream_drain(stream, &Session::drained, this))
            pa_operation_unref(op);
    }

    static void drained(pa_stream*, int success, void* data)
    {
        // A failed drain leaves the end to the stream's state or the deadline.
        if (success) static_cast<Session*>(data)->askPlayed();
    }

    // The drain is answered once the server has taken the last sample from the stream, while
    // the output may still hold some of it: the end comes when the stream's clock, fresh from
    // the server, has passed the last sample. The deadline guards a clock that stops.
    void askPlayed()
    {
        if (ended) return;
        if (pa_operation* op = pa_stream_update_timing_info(stream, &Session::timingKnown, this))
            pa_operation_unref(op);
    }

    static void timingKnown(pa_stream* stream, int success, void* data)
    {
        auto* self = static_cast<Session*>(data);
        pa_usec_t played = 0;
        if (success && pa_stream_get_time(stream, &played) >= 0
            && played + kEndToleranceUsec >= self->totalUsec()) {
            self->end(true, {});
            return;
        }
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(self->mainloop);
        timeval when;
        pa_timeval_add(pa_gettimeofday(&when), kPlayedPollUsec);
        if (self->playedPoll)
            api->time_restart(self->playedPoll, &when);
        else
            self->playedPoll = api->time_new(api, &when, &Session::pollPlayed, self);
    }

    static void pollPlayed(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        static_cast<Session*>(data)->askPlayed();
    }

    double playedSecondsLocked()
    {
        if (!mainloop) return 0;
        pa_threaded_mainloop_lock(mainloop);
        pa_usec_t played = 0;
        if (!stream || !streamReady || pa_stream_get_time(stream, &played) < 0) played = 0;
        played = std::min(played, totalUsec());
        pa_threaded_mainloop_unlock(mainloop);
        return double(played) / double(PA_USEC_PER_SEC);
    }

    // Never waits for the server: a stalled one keeps nothing of ours.
    void close()
    {
        closePulseConnection(mainloop, context, stream, [this] {
            owner = nullptr;
            ended = true;
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop);
            if (deadline) api->time_free(std::exchange(deadline, nullptr));
            if (playedPoll) api->time_free(std::exchange(playedPoll, nullptr));
        });
    }
};

PulsePlayback::PulsePlayback(QByteArray samples, int sampleRate, int channels, QObject* parent)
    : QObject(parent)
    , m_samples(std::move(samples))
    , m_sampleRate(sampleRate)
    , m_channels(channels)
{ }

PulsePlayback::~PulsePlayback()
{
    stop();
}

double PulsePlayback::durationSeconds() const
{
    if (m_sampleRate <= 0 || m_channels <= 0) return 0;
    return double(m_samples.size()) / double(sizeof(float)) / m_channels / m_sampleRate;
}

bool PulsePlayback::start()
{
    if (m_session) return false;
    auto session = std::make_shared<Session>();
    session->spec = pa_sample_spec { PA_SAMPLE_FLOAT32LE, uint32_t(std::max(m_sampleRate, 0)),
        uint8_t(std::clamp(m_channels, 0, 255)) };
    if (!pa_sample_spec_valid(&session->spec)) {
        QMetaObject::invokeMethod(
            this, [this] { emit failed(QStringLiteral("The sound has no valid format")); },
            Qt::QueuedConnection);
        return false;
    }
    session->samples = m_samples;
    session->owner = this;
    m_session = session;
    if (!session->begin()) {
        const QString reason = session->context
            ? session->contextError()
            : QStringLiteral("Cannot start the sound server connection");
        // A connection that failed at once may have told its end already.
        const bool told = session->ended;
        m_session.reset();
        if (!told)
            QMetaObject::invokeMethod(
                this, [this, reason] { emit failed(reason); }, Qt::QueuedConnection);
        return false;
    }
    return true;
}

void PulsePlayback::stop()
{
    if (!m_session) return;
    m_session->close();
    m_session.reset();
}

double PulsePlayback::playedSeconds() const
{
    return m_session ? m_session->playedSecondsLocked() : 0;
}

} // namespace platform
