#include "platform/CaptureWorker.h"

#include <QAudioSource>

#include <atomic>

namespace platform {

namespace {

// Qt's sound-server source finishes opening a stream only on the server's news that the input
// changed; a second stream on an input this process already records from brings no such
// news, so its start waits for good, and every start after it. Measured with two captures
// of the test microphone. One source at a time, then.
std::atomic<bool> g_sourceOpen { false };

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("The audio input could not be opened");
    case QAudio::IOError:
        return QStringLiteral("The audio input could not be read");
    case QAudio::UnderrunError:
        return QStringLiteral("The audio input delivered no data");
    case QAudio::FatalError:
        return QStringLiteral("The audio system failed");
    case QAudio::NoError:
        break;
    }
    return QStringLiteral("The audio input stopped");
}

} // namespace

CaptureWorker::CaptureWorker(
    const QAudioDevice& device, const QAudioFormat& format, std::unique_ptr<CaptureChunker> chunker)
    : m_device(device)
    , m_format(format)
    , m_chunker(std::move(chunker))
    , m_sink(*this)
{
    // One QList per chunk; nothing is allocated per sample.
    m_deliver = [this](const float* samples, int count) {
        emit chunkReady(QList<float>(samples, samples + count));
    };
}

CaptureWorker::~CaptureWorker()
{
    end();
}

QString CaptureWorker::begin()
{
    bool wasOpen = false;
    if (!g_sourceOpen.compare_exchange_strong(wasOpen, true))
        return QStringLiteral("Another recording in Quillmar is using the sound input");
    m_opened = true;
    m_source = std::make_unique<QAudioSource>(m_device, m_format);
    m_sink.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_source->start(&m_sink);
    if (m_source->error() != QAudio::NoError || m_source->state() == QAudio::StoppedState) {
        const QString reason = describe(m_source->error());
        end();
        return reason;
    }
    return {};
}

void CaptureWorker::end()
{
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    if (m_sink.isOpen()) m_sink.close();
    if (m_opened) {
        m_opened = false;
        g_sourceOpen = false;
    }
}

void CaptureWorker::drain()
{
    if (m_chunker) m_chunker->flushPartial(m_deliver);
}

qint64 CaptureWorker::Sink::writeData(const char* data, qint64 bytes)
{
    m_worker.m_chunker->push(data, bytes, m_worker.m_deliver);
    return bytes;
}

} // namespace platform
