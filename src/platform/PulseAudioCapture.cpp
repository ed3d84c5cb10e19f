#include "platform/PulseAudioCapture.h"

#include <QCoreApplication>

#include <utility>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <QCoroFuture>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include "platform/AudioDeviceBackend.h"
#include "platform/CaptureChunker.h"
#include "platform/PulseConnection.h"

namespace platform {

namespace {

QString errorText(int error)
{
    return QString::fromUtf8(pa_strerror(error));
}

} // namespace

// Everything the libpulse thread touches. Its callbacks run on that thread with the loop's
// lock held; the capture takes the lock for everything it does here after the thread runs.
struct PulseAudioCapture::Session
{
    struct Outcome
    {
        Failure failure = Failure::none;
        QString message;
    };

    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    QByteArray source;
    std::unique_ptr<CaptureChunker> chunker;
    CaptureChunker::Deliver deliver;
    // Chunks and the end go to it; cleared before the capture stops listening.
    PulseAudioCapture* owner = nullptr;
    QPromise<Outcome> started;
    bool answered = false;
    bool endReported = false;
    // Why the stream ended, kept here as it ends: its notice to the capture may still be
    // queued behind the start's answer.
    Failure endCause = Failure::none;

    ~Session() { close(); }

    QFuture<Outcome> begin()
    {
        started.start();
        QFuture<Outcome> future = started.future();
        // No waiting for a server that is not there: the user hears at once that it is not.
        switch (openPulseConnection(mainloop, context, &Session::contextChanged, this)) {
        case PulseOpening::noLoop:
            answer(Failure::other, QStringLiteral("Cannot start the sound server connection"));
            return future;
        case PulseOpening::noContext:
            answer(Failure::other, QStringLiteral("Cannot create a sound server connection"));
            return future;
        case PulseOpening::refused:
            answer(Failure::serverUnreachable, errorText(pa_context_errno(context)));
            return future;
        case PulseOpening::connecting:
            break;
        }
        if (pa_threaded_mainloop_start(mainloop) < 0)
            answer(Failure::other, QStringLiteral("Cannot start the sound server connection"));
        return future;
    }

    // The first answer counts: the server's, the time limit's or the close's.
    void answer(Failure failure, const QString& message)
    {
        if (answered) return;
        answered = true;
        started.addResult(Outcome { failure, message });
        started.finish();
    }

    void answerLocked(Failure failure, const QString& message)
    {
        if (!mainloop) return answer(failure, message);
        pa_threaded_mainloop_lock(mainloop);
        answer(failure, message);
        pa_threaded_mainloop_unlock(mainloop);
    }

    // The capture must hear of its end once, after the chunks before it.
    void ended(Failure cause)
    {
        if (endReported) return;
        endReported = true;
        endCause = cause;
        if (PulseAudioCapture* capture = owner)
            QMetaObject::invokeMethod(
                capture, [capture, cause] { capture->onEnded(cause); }, Qt::QueuedConnection);
    }

    // From now on nothing is posted to the capture.
    void detach()
    {
        if (!mainloop) return;
        pa_threaded_mainloop_lock(mainloop);
        owner = nullptr;
        pa_threaded_mainloop_unlock(mainloop);
    }

    Failure endCauseLocked()
    {
        if (!mainloop) return endCause;
        pa_threaded_mainloop_lock(mainloop);
        const Failure cause = endCause;
        pa_threaded_mainloop_unlock(mainloop);
        return cause;
    }

    // What the chunker holds towards the next chunk: the last moment of a recording.
    QList<float> takeTail()
    {
        QList<float> tail;
        if (!mainloop) return tail;
        pa_threaded_mainloop_lock(mainloop);
        owner = nullptr;
        if (chunker)
            chunker->flushPartial([&tail](const float* samples, int count) {
                tail = QList<float>(samples, samples + count);
            });
        pa_threaded_mainloop_unlock(mainloop);
        return tail;
    }

    // Never waits for the server: a stalled one keeps nothing of ours.
    void close()
    {
        closePulseConnection(mainloop, context, stream, [this] {
            owner = nullptr;
            answer(Failure::other, QStringLiteral("The capture was closed"));
        });
    }

    static void contextChanged(pa_context* context, void* data)
    {
        auto* self = static_cast<Session*>(data);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            const int error = pa_context_errno(context);
            if (self->answered) {
                self->ended(Failure::serverGone);
            } else {
                self->answer(error == PA_ERR_ACCESS ? Failure::other : Failure::serverUnreachable,
                    errorText(error));
            }
            break;
        }
        default:
            break;
        }
    }

    void openStream()
    {
        // The server converts whatever the input delivers.
        const pa_sample_spec spec { PA_SAMPLE_FLOAT32LE, uint32_t(kTargetSampleRate), 1 };
        stream = pa_stream_new(context, "Quillmar recording", &spec, nullptr);
        if (!stream) {
            answer(Failure::other, errorText(pa_context_errno(context)));
            return;
        }
        pa_stream_set_state_callback(stream, &Session::streamChanged, this);
        pa_stream_set_read_callback(stream, &Session::readable, this);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(-1);
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize
            = uint32_t(pa_usec_to_bytes(pa_usec_t(kFragmentMs) * PA_USEC_PER_MSEC, &spec));
        // A stream whose input goes away ends instead of moving to another input: nothing
        // from there may join the recording.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(
                stream, source.isEmpty() ? nullptr : source.constData(), &attributes, flags)
            < 0)
            answer(Failure::other, errorText(pa_context_errno(context)));
    }

    static void streamChanged(pa_stream* stream, void* data)
    {
        auto* self = static_cast<Session*>(data);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            self->answer(Failure::none, {});
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: {
            const int error = pa_context_errno(self->context);
            const bool serverLeft = pa_context_get_state(self->context) != PA_CONTEXT_READY;
            Failure cause = Failure::other;
            if (error == PA_ERR_NOENTITY || error == PA_ERR_KILLED)
                cause = Failure::sourceGone;
            else if (serverLeft)
                cause = self->answered ? Failure::serverGone : Failure::serverUnreachable;
            if (self->answered)
                self->ended(cause);
            else
                self->answer(cause, errorText(error));
            break;
        }
        default:
            break;
        }
    }

    static void readable(pa_stream* stream, size_t, void* data)
    {
        auto* self = static_cast<Session*>(data);
        while (pa_stream_readable_size(stream) > 0) {
            const void* bytes = nullptr;
            size_t length = 0;
            if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0) return;
            // No bytes with a length is a hole the server could not fill: nothing was heard.
            if (bytes && self->owner)
                self->chunker->push(static_cast<const char*>(bytes), qint64(length), self->deliver);
            pa_stream_drop(stream);
        }
    }
};

std::unique_ptr<AudioCapture> PulseAudioCaptureFactory::create(const QString& sourceName)
{
    const QString name
        = sourceName.isEmpty() ? m_devices.defaultSource().value_or(QString()) : sourceName;
    AudioInputFormat format;
    for (const AudioSourceInfo& source : m_devices.sources()) {
        if (source.name != name) continue;
        format = AudioInputFormat { source.sampleRate, source.channelCount,
            QStringLiteral("%1 Hz, %2 channels, %3")
                .arg(source.sampleRate)
                .arg(source.channelCount)
                .arg(source.sampleFormat) };
        break;
    }
    return std::make_unique<PulseAudioCapture>(name, format);
}

AudioCaptureFactory& AudioCaptureFactory::system()
{
    static PulseAudioCaptureFactory factory(AudioDeviceBackend::system());
    return factory;
}

PulseAudioCapture::PulseAudioCapture(
    const QString& sourceName, const AudioInputFormat& format, QObject* parent)
    : AudioCapture(parent)
    , m_sourceName(sourceName)
    , m_format(format)
{ }

PulseAudioCapture::~PulseAudioCapture()
{
    m_running = false;
    m_stopped = true;
    close();
}

AudioCapture::PrepareResult PulseAudioCapture::prepare()
{
    if (!(m_format.sampleRate > 0)) return PrepareResult::converterFailed;
    // Chunks keep the input's own buffer length: 4096 of its frames, converted.
    m_chunker = std::make_unique<CaptureChunker>(
        CaptureChunker::Format { kTargetSampleRate, 1, CaptureChunker::SampleType::float32 },
        m_format.sampleRate);
    if (!m_chunker->isValid()) {
        m_chunker.reset();
        return PrepareResult::converterFailed;
    }
    return PrepareResult::ok;
}

QCoro::Task<std::optional<QString>> PulseAudioCapture::start()
{
    if (!m_chunker || m_session || m_stopped)
        co_return QStringLiteral("The capture is not prepared");

    auto session = std::make_shared<Session>();
    m_session = session;
    session->source = m_sourceName.toUtf8();
    session->owner = this;
    session->chunker = std::move(m_chunker);
    // One QList per chunk; nothing is allocated per sample. Called with the loop's lock held,
    // so the capture is still there.
    session->deliver = [session = session.get()](const float* samples, int count) {
        if (PulseAudioCapture* capture = session->owner)
            QMetaObject::invokeMethod(
                capture,
                [capture, chunk = QList<float>(samples, samples + count)] {
                    capture->onChunk(chunk);
                },
                Qt::QueuedConnection);
    };
    const QFuture<Session::Outcome> started = session->begin();
    QTimer::singleShot(kStartTimeout, this, [session] {
        session->answerLocked(
            Failure::serverNotAnswering, QStringLiteral("The sound server did not answer"));
    });

    QPointer<PulseAudioCapture> self(this);
    const Session::Outcome outcome = co_await started;
    if (!self) co_return QStringLiteral("The capture was closed");
    if (m_stopped) co_return QStringLiteral("The capture was stopped");
    if (outcome.failure != Failure::none) {
        m_failure = outcome.failure;
        close();
        co_return outcome.message;
    }
    // The input went away between the stream's start and this answer: its notice arrives
    // only after the answer, so the sound thread's own record decides.
    if (const Failure ended = session->endCauseLocked(); ended != Failure::none) {
        m_failure = ended;
        close();
        co_return QStringLiteral("The input went away as the recording started");
    }
    m_running = true;
    co_return std::nullopt;
}

void PulseAudioCapture::stop()
{
    if (m_stopped) return;
    const bool wasRunning = m_running;
    m_running = false;
    if (wasRunning && m_session) {
        // Chunks already queued here and the unfinished one are the last words of a
        // dictation: hand them over before the end.
        const QList<float> tail = m_session->takeTail();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!tail.isEmpty()) emit chunkCaptured(tail);
    }
    m_stopped = true;
    // Nothing reaches this capture any more; the connection is closed on the next turn, so
    // the samples go to the caller without waiting for the sound thread to end.
    if (m_session && QCoreApplication::instance()) {
        m_session->detach();
        QTimer::singleShot(0, QCoreApplication::instance(),
            [session = std::exchange(m_session, nullptr)] { session->close(); });
        return;
    }
    close();
}

void PulseAudioCapture::onChunk(const QList<float>& samples)
{
    if (!m_stopped) emit chunkCaptured(samples);
}

void PulseAudioCapture::onEnded(Failure cause)
{
    if (m_stopped) return;
    if (!m_running) {
        // Still starting: the start reports it when its answer arrives.
        m_failure = cause;
        return;
    }
    m_failure = cause;
    stop();
    emit interrupted(cause);
}

void PulseAudioCapture::close()
{
    if (!m_session) return;
    // A start still waiting holds the session too; closing ends its wait.
    m_session->close();
    m_session.reset();
}

} // namespace platform
