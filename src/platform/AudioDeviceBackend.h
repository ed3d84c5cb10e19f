#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

namespace platform {

// One source of the sound server, as the server reports it.
struct AudioSourceInfo
{
    QString name; // the server's source name: the device's identifier
    QString description; // shown to the user
    quint32 index = 0;
    bool isMonitor = false; // a sink's monitor: it records what is played, not a microphone
    // The source's own format, before the server converts it for a recording.
    double sampleRate = 0;
    int channelCount = 0;
    QString sampleFormat {}; // the server's name for it, e.g. "float32le"

    friend bool operator==(const AudioSourceInfo&, const AudioSourceInfo&) = default;
};

struct SetDefaultOutcome
{
    bool ok = false;
    QString error;
};

// The sound server's input devices, its default input and its change notices.
// Read and called on the main thread; notices arrive there too.
class AudioDeviceBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr int kSetDefaultTimeoutMs = 1000;
    static constexpr int kReconnectWaitMs = 1500;

    virtual bool isConnected() const = 0;
    // Why the server cannot be reached; empty while connected.
    virtual QString lastError() const = 0;
    // Every source, monitors included, in the server's order.
    virtual QList<AudioSourceInfo> sources() const = 0;
    // Sources that are microphones (no monitors), in the server's order.
    QList<AudioSourceInfo> inputSources() const;
    virtual std::optional<QString> defaultSource() const = 0;
    // Makes the named source the server-wide default input. Always finishes, with the
    // server's answer, the reason it could not be asked, or after kSetDefaultTimeout when a
    // stalled server does not answer.
    virtual QFuture<SetDefaultOutcome> setDefaultSource(const QString& name) = 0;
    // While not connected, asks the server now instead of at the next retry. Finishes, on the
    // calling thread's turn, once the list above is the server's answer again (true) or the
    // server is still not reached (false), within kReconnectWaitMs. Connected: at once.
    virtual QFuture<bool> reconnectNow() { return QtFuture::makeReadyFuture(isConnected()); }

    // libpulse (PulseAudio, or PipeWire's pulse server).
    static AudioDeviceBackend& system();

signals:
    // A source came or went, or the default input changed.
    void sourcesChanged();
};

} // namespace platform
