#pragma once

#include <memory>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>
#include <QList>
#include <QObject>

#include "platform/CaptureChunker.h"

class QAudioSource;

namespace platform {

// Owns the QAudioSource on the capture thread. Qt writes the input's bytes into it there;
// each finished chunk leaves as one signal, so the thread never waits for anyone.
class CaptureWorker : public QObject
{
    Q_OBJECT
public:
    CaptureWorker(const QAudioDevice& device, const QAudioFormat& format,
        std::unique_ptr<CaptureChunker> chunker);
    ~CaptureWorker() override;

    // On the capture thread. Empty when capture runs, else why it could not start; refused
    // while another worker of this process has a source open.
    QString begin();
    void end();
    // Hands over the unfinished chunk, so a stop keeps the last moment of speech.
    void drain();

signals:
    void chunkReady(const QList<float>& samples);

private:
    class Sink : public QIODevice
    {
    public:
        explicit Sink(CaptureWorker& worker)
            : m_worker(worker)
        { }
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 bytes) override;

    private:
        CaptureWorker& m_worker;
    };

    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<CaptureChunker> m_chunker;
    CaptureChunker::Deliver m_deliver;
    Sink m_sink;
    std::unique_ptr<QAudioSource> m_source;
    bool m_opened = false;
};

} // namespace platform
