#pragma once

#include <QTcpServer>
#include <QUrl>

// A loopback server that speaks TLS with a self-signed certificate, which no client trusts: the
// refused-certificate path of the network users. It serves nothing past the handshake.
class UntrustedTlsServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit UntrustedTlsServer(QObject* parent = nullptr);
    bool listen(); // on 127.0.0.1, a free port
    QUrl url(const QString& path = QString()) const; // https://127.0.0.1:<port><path>
    int connections() const { return m_connections; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int m_connections = 0;
};
