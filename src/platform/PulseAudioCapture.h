#pragma once

#include <chrono>
#include <memory>

#include "platform/AudioCapture.h"

namespace platform {

class AudioDeviceBackend;
class CaptureChunker;

// Records one source through a libpulse stream of its own, on a connection and a thread of its
// own: the server converts to 16 kHz mono float. Nothing is shared with other captures or the
// device list, so a server that restarted serves the next capture, and captures of one input
// do not wait for each other. Every wait has our own limit.
class PulseAudioCapture : public AudioCapture
{
    Q_OBJECT
public:
    // `format` is the source's own, as the device list reports it (a zero rate: unknown).
    PulseAudioCapture(
        const QString& sourceName, const AudioInputFormat& format, QObject* parent = nullptr);
    ~PulseAudioCapture() override;

    AudioInputFormat inputFormat() const override { return m_format; }
    PrepareResult prepare() override;
    // Ends with "The sound server did not answer" when the stream is not up within
    // kStartTimeout.
    QCoro::Task<std::optional<QString>> start() override;
    bool isRunning() const override { return m_running; }
    void stop() override;
    Failure failure() const override { return m_failure; }

    static constexpr std::chrono::milliseconds kStartTimeout { 3500 };
    // Received data is handed over in pieces this long, so a stop loses at most this much.
    static constexpr int kFragmentMs = 20;

    struct Session;

private:
    void onChunk(const QList<float>& samples);
    void onEnded(Failure cause);
    void close();

    QString m_sourceName;
    AudioInputFormat m_format;
    std::unique_ptr<CaptureChunker> m_chunker;
    std::shared_ptr<Session> m_session;
    bool m_running = false;
    bool m_stopped = false;
    Failure m_failure = Failure::none;
};

// Captures of the sources the device backend lists, with their formats.
class PulseAudioCaptureFactory : public AudioCaptureFactory
{
public:
    explicit PulseAudioCaptureFactory(AudioDeviceBackend& devices)
        : m_devices(devices)
    { }
    // Always a capture; one of an input the server does not list has no format (rate 0).
    std::unique_ptr<AudioCapture> create(const QString& sourceName) override;

private:
    AudioDeviceBackend& m_devices;
};

} // namespace platform
