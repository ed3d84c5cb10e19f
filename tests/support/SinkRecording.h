#pragma once

#include <chrono>
#include <memory>

#include <QList>
#include <QString>

// What a sink of a test sound server sends out, recorded from its monitor as mono 32-bit
// floats, with the moment each part reached this process: what was heard, and when at the
// latest. The monitor keeps what the sink could still take back, so a stream closed before
// the sink played it leaves nothing of it here. The recording asks the sink for no latency
// of its own (parec would: its --latency-msec holds the sink at that), so the sink runs as
// its streams make it; each part is taken in 10 ms blocks, on a thread of its own.
class SinkRecording
{
public:
    using Clock = std::chrono::steady_clock;

    SinkRecording(const QString& serverSocket, const QString& sink, int sampleRate);
    ~SinkRecording();
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // True once the monitor delivers (an idle null sink sends on in bursts of up to 2 s).
    bool start();
    // Ends it once what the monitor still held has come: a sink holds up to 2 s.
    void stop(std::chrono::milliseconds settle = std::chrono::milliseconds(4500));

    // What has arrived so far.
    QList<float> samples() const;
    int sampleRate() const { return m_rate; }
    // When the sample at `index` had arrived, at the latest: its block's arrival less the
    // samples after it in that block.
    Clock::time_point arrival(qsizetype index) const;

    struct Recorder;

private:
    QString m_socket;
    QString m_sink;
    int m_rate;
    std::unique_ptr<Recorder> m_recorder;
};
