#pragma once

#include <functional>
#include <thread>

#include <QUrl>

// A loopback TCP listener that serves one client on a thread of its own, outside any event
// loop: it keeps sending while the client's event loop is busy, which is what a test of a
// bound on the wire needs to see.
class OneClientServer
{
public:
    // `serve` gets the accepted client's socket and closes it.
    explicit OneClientServer(std::function<void(int client)> serve);
    ~OneClientServer();
    OneClientServer(const OneClientServer&) = delete;
    OneClientServer& operator=(const OneClientServer&) = delete;

    QUrl url(const QString& path = QStringLiteral("/")) const;

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};
