#pragma once

#include <chrono>
#include <memory>

#include <QAudioDevice>
#include <QAudioFormat>

#include "platform/AudioCapture.h"

class QThread;

namespace platform {

class CaptureChunker;
class CaptureWorker;

// Captures one input through QAudioSource on a thread of its own. It asks for 16 kHz mono
// float, which the sound server converts to; only when the input refuses that format does it
// take the native format and resample itself.
class QtAudioCapture : public AudioCapture
{
    Q_OBJECT
public:
    explicit QtAudioCapture(const QAudioDevice& device, QObject* parent = nullptr);
    ~QtAudioCapture() override;

    AudioInputFormat inputFormat() const override;
    PrepareResult prepare() override;
    // Ends with an error when the audio thread has not answered within kStartTimeout.
    QCoro::Task<std::optional<QString>> start() override;
    bool isRunning() const override { return m_running; }
    void stop() override;

    static constexpr std::chrono::milliseconds kStartTimeout { 10000 };
    // How long a stop waits for the audio thread to close the source.
    static constexpr std::chrono::milliseconds kShutDownWait { 2000 };

private:
    void onChunk(const QList<float>& samples);
    void shutDown(bool waitForTheSource = true);

    QAudioDevice m_device;
    QAudioFormat m_openFormat;
    std::unique_ptr<CaptureChunker> m_chunker;
    QThread* m_thread = nullptr;
    CaptureWorker* m_worker = nullptr;
    bool m_running = false;
    bool m_stopped = false;
};

} // namespace platform
