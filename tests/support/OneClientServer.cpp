/*
 * Opens a loopback listener, then accepts one client on a background thread and hands its socket
 * to the serve callback. The destructor unblocks that accept and joins the thread before the
 * listener closes.
 */
#include "support/OneClientServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

OneClientServer::OneClientServer(std::function<void(int client)> serve)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The port stays zero, so bind picks a free one; getsockname reads it back for url().
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 1);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, serve = std::move(serve)] {
        const int client = ::accept(m_listener, nullptr, nullptr);
        // An accept ended by the destructor's shutdown fails, and serve is then never called.
        if (client >= 0) serve(client);
    });
}

OneClientServer::~OneClientServer()
{
    // Ends an accept still waiting for its client.
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
}

QUrl OneClientServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}
