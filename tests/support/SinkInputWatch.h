#pragma once

#include <QProcess>
#include <QSet>
#include <QString>

// The playback streams (sink inputs) of a test sound server as `pactl subscribe` reports them,
// in the server's order: how many were made, how many went, and the most that lived at once.
// Only streams made after start() count.
class SinkInputWatch
{
public:
    explicit SinkInputWatch(const QString& serverSocket);
    ~SinkInputWatch();
    SinkInputWatch(const SinkInputWatch&) = delete;
    SinkInputWatch& operator=(const SinkInputWatch&) = delete;

    // True once it reports a change made after it started.
    bool start();

    int made();
    int removed();
    int live();
    int mostAtOnce();

private:
    void take();

    QString m_socket;
    QProcess m_process;
    QByteArray m_pending;
    bool m_sawProbe = false;
    QSet<QString> m_live;
    int m_made = 0;
    int m_removed = 0;
    int m_mostAtOnce = 0;
};
