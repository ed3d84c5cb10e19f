#include "support/SinkRecording.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <QTest>

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

struct SinkRecording::Recorder
{
    struct Arrival
    {
        qsizetype end;
        Clock::time_point at;
    };

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_sample_spec spec {};
    QString device;
    mutable std::mutex mutex;
    QList<float> samples;
    QList<Arrival> arrivals;
    bool failed = false;

    ~Recorder()
    {
        if (!loop) return;
        pa_threaded_mainloop_stop(loop);
        if (stream) {
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    static void contextChanged(pa_context* context, void* data)
    {
        auto* self = static_cast<Recorder*>(data);
        const auto state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            self->failed = true;
            return;
        }
        if (state != PA_CONTEXT_READY || self->stream) return;
        self->stream = pa_stream_new(context, "test recording", &self->spec, nullptr);
        pa_stream_set_read_callback(self->stream, &Recorder::readable, self);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(-1);
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(pa_usec_to_bytes(10 * PA_USEC_PER_MSEC, &self->spec));
        // No PA_STREAM_ADJUST_LATENCY: the sink's latency stays its streams' business.
        if (pa_stream_connect_record(
                self->stream, self->device.toUtf8().constData(), &attributes, PA_STREAM_DONT_MOVE)
            < 0)
            self->failed = true;
    }

    static void readable(pa_stream* stream, size_t, void* data)
    {
        auto* self = static_cast<Recorder*>(data);
        const void* bytes = nullptr;
        size_t length = 0;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &bytes, &length) >= 0
            && length > 0) {
            const qsizetype count = qsizetype(length / sizeof(float));
            {
                std::lock_guard lock(self->mutex);
                const qsizetype start = self->samples.size();
                self->samples.resize(start + count);
                // A hole in the monitor's data is silence.
                if (bytes)
                    std::memcpy(self->samples.data() + start, bytes, size_t(count) * sizeof(float));
                else
                    std::fill(self->samples.begin() + start, self->samples.end(), 0.0f);
                self->arrivals.append({ self->samples.size(), Clock::now() });
            }
            pa_stream_drop(stream);
        }
    }
};

SinkRecording::SinkRecording(const QString& serverSocket, const QString& sink, int sampleRate)
    : m_socket(serverSocket)
    , m_sink(sink)
    , m_rate(sampleRate)
{ }

SinkRecording::~SinkRecording() = default;

bool SinkRecording::start()
{
    m_recorder = std::make_unique<Recorder>();
    Recorder& recorder = *m_recorder;
    recorder.spec = pa_sample_spec { PA_SAMPLE_FLOAT32LE, uint32_t(m_rate), 1 };
    recorder.device = m_sink + QStringLiteral(".monitor");
    recorder.loop = pa_threaded_mainloop_new();
    recorder.context
        = pa_context_new(pa_threaded_mainloop_get_api(recorder.loop), "Quillmar test recording");
    pa_context_set_state_callback(recorder.context, &Recorder::contextChanged, &recorder);
    const QByteArray server = (QStringLiteral("unix:") + m_socket).toUtf8();
    if (pa_context_connect(recorder.context, server.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr)
            < 0
        || pa_threaded_mainloop_start(recorder.loop) < 0)
        return false;
    return QTest::qWaitFor(
               [&recorder] {
                   std::lock_guard lock(recorder.mutex);
                   return recorder.failed || !recorder.samples.isEmpty();
               },
               10000)
        && !recorder.failed;
}

void SinkRecording::stop(std::chrono::milliseconds settle)
{
    QTest::qWait(int(settle.count()));
    if (m_recorder && m_recorder->loop) pa_threaded_mainloop_stop(m_recorder->loop);
}

QList<float> SinkRecording::samples() const
{
    if (!m_recorder) return {};
    std::lock_guard lock(m_recorder->mutex);
    return m_recorder->samples;
}

SinkRecording::Clock::time_point SinkRecording::arrival(qsizetype index) const
{
    if (!m_recorder) return Clock::time_point::max();
    std::lock_guard lock(m_recorder->mutex);
    const auto& arrivals = m_recorder->arrivals;
    const auto block = std::upper_bound(arrivals.cbegin(), arrivals.cend(), index,
        [](qsizetype at, const Recorder::Arrival& arrival) { return at < arrival.end; });
    if (block == arrivals.cend()) return Clock::time_point::max();
    const auto after = std::chrono::duration<double>(double(block->end - 1 - index) / m_rate);
    return block->at - std::chrono::duration_cast<Clock::duration>(after);
}
