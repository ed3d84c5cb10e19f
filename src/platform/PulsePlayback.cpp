#include "platform/PulsePlayback.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include "platform/PulseConnection.h"

namespace platform {

namespace {
// The stream's clock counts whole microseconds of what the output has played.
constexpr pa_usec_t kEndToleranceUsec = 1000;
constexpr pa_usec_t kPlayedPollUsec = 30 * PA_USEC_PER_MSEC;

pa_usec_t usecOf(std::chrono::milliseconds duration)
{
    return pa_usec_t(duration.count()) * PA_USEC_PER_MSEC;
}
} // namespace

// Everything the libpulse thread touches. Its callbacks run on that thread with the loop's
// lock held; the playback takes the lock for everything it does here after the thread runs.
struct PulsePlayback::Session
{
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // The start's limit until the stream is up, then the limit on waiting for the server.
    pa_time_event* deadline = nullptr;
    pa_time_event* playedPoll = nullptr;
    pa_sample_spec spec {};
    QByteArray samples;
    size_t written = 0;
    bool streamReady = false;
    bool draining = false;
    bool ended = false;
    // When the server will have played everything it holds of ours, by its own figures (on the
    // monotonic clock). Set afresh when it takes more, lowered by each later report of its
    // timing, never raised by one: a server that answers but does not play still runs out.
    pa_usec_t expectedEnd = 0;
    bool expectationMeasured = false;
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
        setDeadline(pa_rtclock_now() + usecOf(kStartTimeout));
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

    // On the monotonic clock: a change of the wall clock neither ends a playback nor holds it.
    void setDeadline(pa_usec_t at)
    {
        if (deadline)
            pa_context_rttime_restart(context, deadline, at);
        else
            deadline = pa_context_rttime_new(context, at, &Session::deadlinePassed, this);
    }

    static void deadlinePassed(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        auto* self = static_cast<Session*>(data);
        if (self->streamReady)
            self->end(false, QStringLiteral("The sound server stopped playing the sound"));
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
        pa_stream_set_latency_update_callback(stream, &Session::timingUpdated, this);
        // Left to itself the server lets the output run seconds ahead, and a new stream then
        // sounds only after what the output holds already; a stream closed by the clock then
        // cuts what it still held. Asked early for data in small steps, the server runs the
        // output that little ahead (the step), while the buffer it keeps of ours stays deep:
        // the writing thread of a busy machine may come late without a gap in the sound. A
        // stop drops that buffer at once. The start threshold stays the server's (the
        // buffer's target): a shorter sound starts when the drain below says nothing more
        // comes.
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(pa_usec_to_bytes(usecOf(kBufferAhead), &spec));
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(pa_usec_to_bytes(usecOf(kOutputLatency), &spec));
        attributes.fragsize = uint32_t(-1);
        const auto flags = pa_stream_flags_t(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_EARLY_REQUESTS);
        if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
            end(false, contextError());
    }

    static void streamChanged(pa_stream* stream, void* data)
    {
        auto* self = static_cast<Session*>(data);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            self->streamReady = true;
            // From here the start's limit gives way to the one on the server's playing.
            self->expectAfterProgress();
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
            // The server asks only as it plays: it is playing.
            self->expectAfterProgress();
        }
        if (self->written == size_t(self->samples.size())) self->drain();
    }

    // What the server's latest report says: how much of this stream the output has played,
    // and how long what it holds of ours takes to play, counted high (once the stream has run
    // dry the output's buffer holds silence after ours, and that counts as ours here).
    struct Progress
    {
        pa_usec_t played = 0;
        pa_usec_t held = 0;
    };
    std::optional<Progress> reported() const
    {
        const pa_timing_info* info = stream ? pa_stream_get_timing_info(stream) : nullptr;
        if (!info || info->read_index_corrupt) return std::nullopt;
        const pa_usec_t given = pa_bytes_to_usec(uint64_t(written), &spec);
        // A server that reads on through silence once the stream ran dry counts that silence
        // in its read position too; the silence is counted below.
        const pa_usec_t read = std::min(
            pa_bytes_to_usec(uint64_t(std::max<int64_t>(info->read_index, 0)), &spec), given);
        const pa_usec_t handed
            = pa_bytes_to_usec(uint64_t(std::max<int64_t>(info->since_underrun, 0)), &spec);
        // The output plays the newest `sink_usec` of what it was handed. While the stream plays,
        // what it was handed since the stream (re)started is ours; once the stream ran dry, the
        // silence handed since then lies after ours.
        const pa_usec_t oursInOutput = info->playing
            ? std::min(info->sink_usec, handed)
            : (info->sink_usec > handed ? info->sink_usec - handed : 0);
        Progress progress;
        progress.played = read > oursInOutput ? read - oursInOutput : 0;
        progress.held = (given > read ? given - read : 0) + info->sink_usec;
        return progress;
    }

    // The server took more (or the stream just came up): what it holds now must play within
    // its own figures plus the margin. Until it reports again, the last report it made counts
    // (an old one counts high: less of ours had been played then).
    void expectAfterProgress()
    {
        const auto progress = reported();
        const pa_usec_t held
            = progress ? progress->held : pa_bytes_to_usec(uint64_t(written), &spec);
        expectationMeasured = false;
        expect(pa_rtclock_now() + held);
    }

    void expect(pa_usec_t end)
    {
        expectedEnd = end;
        setDeadline(expectedEnd + usecOf(kStallMargin));
    }

    static void timingUpdated(pa_stream*, void* data)
    {
        auto* self = static_cast<Session*>(data);
        if (self->ended || !self->streamReady) return;
        const auto progress = self->reported();
        if (!progress) return;
        if (self->draining && progress->played + kEndToleranceUsec >= self->totalUsec()) {
            self->end(true, {});
            return;
        }
        // The first report after the server took more replaces the guess made then; later ones
        // may only bring the end closer.
        const pa_usec_t end = pa_rtclock_now() + progress->held;
        if (!self->expectationMeasured || end < self->expectedEnd) self->expect(end);
        self->expectationMeasured = true;
    }

    // Everything is with the server: the end comes when its clock has passed the last sample.
    void drain()
    {
        if (draining) return;
        draining = true;
        expectAfterProgress();
        // The drain also starts a sound shorter than the start threshold. Its answer comes when
        // the server has taken the last sample from the stream, while the output may still
        // hold some of it: the end is read from the server's timing, asked for until then.
        if (pa_operation* op = pa_stream_drain(stream, nullptr, nullptr)) pa_operation_unref(op);
        askPlayed();
    }

    // One question at a time: a server that does not answer is not asked again, and its
    // silence runs into the limit.
    void askPlayed()
    {
        if (ended) return;
        // The answer arrives as a timing update; the next question follows it.
        if (pa_operation* op = pa_stream_update_timing_info(stream, &Session::answered, this))
            pa_operation_unref(op);
    }

    static void answered(pa_stream*, int, void* data)
    {
        auto* self = static_cast<Session*>(data);
        if (self->ended) return;
        const pa_usec_t next = pa_rtclock_now() + kPlayedPollUsec;
        if (self->playedPoll)
            pa_context_rttime_restart(self->context, self->playedPoll, next);
        else
            self->playedPoll
                = pa_context_rttime_new(self->context, next, &Session::pollPlayed, self);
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
