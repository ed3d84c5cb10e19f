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
    // How long past the buffer's own length its end may take before it counts as played: a
    // server that stops reporting its timing still ends the playback.
    static constexpr std::chrono::milliseconds kDrainGrace { 1000 };

    struct Session;

signals:
    // The server has played the last sample.
    void finished();
    void failed(const QString& reason);

private:
    std::shared_ptr<Session> m_session;
    QByteArray m_samples;
    int m_sampleRate;
    int m_channels;
};

} // namespace platform
