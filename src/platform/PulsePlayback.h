#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {

// Plays one buffer of float samples to the server's default output through a libpulse stream
// of its own, on a connection and a thread of its own, as a capture records: a server that
// restarted serves the next playback, and nothing here outlives the playback. Every wait has
// our own limit; closing never waits for the server.
class PulsePlayback : public QObject
{
    Q_OBJECT
public:
    // `samples` are interleaved 32-bit floats.
    PulsePlayback(QByteArray samples, int sampleRate, int channels, QObject* parent = nullptr);
    ~PulsePlayback() override;

    // Starts connecting and playing; the end comes as finished() or failed(). False when not
    // even the connection could be set up (failed() follows too).
    bool start();
    // Silences it at once; nothing is signalled after it.
    void stop();
    // Seconds the server has played, at most the buffer's length.
    double playedSeconds() const;
    double durationSeconds() const;

    // The stream must be up within this.
    static constexpr std::chrono::milliseconds kStartTimeout { 3000 };
    // How far ahead of what is heard the output runs: a sound starts about this long after it
    // reaches the server, its end is heard as soon after it leaves the buffer, and a stop
    // silences it as fast even on an output that cannot take back what it holds.
    static constexpr std::chrono::milliseconds kOutputLatency { 30 };
    // What the server keeps of the sound ahead of the output: the writing thread may come this
    // late before the sound has a gap.
    static constexpr std::chrono::milliseconds kBufferAhead { 500 };
    // How long past the moment the server's own figures say it will have played everything it
    // holds of ours (so the output's latency is counted) the playback still waits for its clock
    // before it counts as stalled: an output that wakes from suspend may take this long.
    static constexpr std::chrono::milliseconds kStallMargin { 2000 };

    struct Session;

signals:
    // The server's clock has passed the last sample: it has been heard.
    void finished();
    // The server went away, refused the stream, or stopped playing it (see kStallMargin).
    void failed(const QString& reason);

private:
    std::shared_ptr<Session> m_session;
    QByteArray m_samples;
    int m_sampleRate;
    int m_channels;
};

} // namespace platform
