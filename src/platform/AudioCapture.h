#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

namespace platform {

// The native format of an input, before any conversion.
struct AudioInputFormat
{
    double sampleRate = 0;
    int channelCount = 0;
    QString description;
};

// One capture of one input for one recording: opened, started once, stopped once.
// Chunks are 16 kHz mono 32-bit float, each the converted equivalent of a 4096-frame
// buffer of the input, and arrive on the thread that created the capture. Captures are
// independent: several may record one input at once.
class AudioCapture : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBufferFrames = 4096;
    static constexpr double kTargetSampleRate = 16000.0;

    enum class PrepareResult { ok, targetFormatFailed, converterFailed };
    // Why a start failed or a running capture ended by itself; each cause has its own advice.
    enum class Failure {
        none,
        other, // the input refused to open
        serverUnreachable, // no sound server is running
        serverNotAnswering, // it is there but stalled
        sourceGone, // the input does not exist (any more)
        serverGone, // the server went away during the recording
    };

    using QObject::QObject;

    virtual AudioInputFormat inputFormat() const = 0;
    // Sets up the conversion from the input format to 16 kHz mono float.
    virtual PrepareResult prepare() = 0;
    // Nothing when capture runs, else the reason it could not start.
    virtual QCoro::Task<std::optional<QString>> start() = 0;
    virtual bool isRunning() const = 0;
    // After it no further chunk is delivered. Never waits for the sound server.
    virtual void stop() = 0;
    // The cause of the last failed start or of the capture's own end.
    virtual Failure failure() const { return Failure::other; }

signals:
    void chunkCaptured(const QList<float>& samples);
    // The capture ended by itself (its input or the sound server went away), after the last
    // chunk. Once, never after stop().
    void interrupted(platform::AudioCapture::Failure cause);
};

class AudioCaptureFactory
{
public:
    virtual ~AudioCaptureFactory() = default;
    // A capture of the named source (empty: the server's default input), or nothing when the
    // audio system cannot be set up.
    virtual std::unique_ptr<AudioCapture> create(const QString& sourceName) = 0;

    // A libpulse record stream; the inputs' formats come from AudioDeviceBackend::system().
    static AudioCaptureFactory& system();
};

} // namespace platform
