#pragma once

#include <QProcess>
#include <QString>

// A null sink of its own on a test sound server, kept playing silence by a stream that asks
// for `latencyMs` in all (pacat --latency-msec): the server runs the sink at a part of that,
// a sound asking for less lowers it further, and its monitor never idles.
class HeldSink
{
public:
    HeldSink(const QString& serverSocket, const QString& name, int latencyMs);
    ~HeldSink();
    HeldSink(const HeldSink&) = delete;
    HeldSink& operator=(const HeldSink&) = delete;

    // Empty when the sink runs with its stream, else why not.
    QString start();
    // The sink's latency as the server reports it ("Latency: … usec, configured … usec").
    QString latency() const;

private:
    QString pactl(const QStringList& arguments) const;

    QString m_socket;
    QString m_name;
    int m_latencyMs;
    QString m_module;
    QProcess m_keeper;
};
