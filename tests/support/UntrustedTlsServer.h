#pragma once

#include <functional>

#include <QByteArray>
#include <QSslCertificate>
#include <QTcpServer>
#include <QUrl>

// A loopback server that speaks TLS with a self-signed certificate, which no client trusts: the
// refused-certificate path of the network users. It serves nothing past the handshake, unless
// a test that trusts its certificate gives it answers.
class UntrustedTlsServer : public QTcpServer
{
    Q_OBJECT
public:
    // The whole answer (head and body) to a request for `path`; the connection closes after it.
    using Answer = std::function<QByteArray(const QByteArray& path)>;

    explicit UntrustedTlsServer(QObject* parent = nullptr);
    // For a test that trusts it for a while.
    static QSslCertificate certificate();
    void setAnswer(Answer answer) { m_answer = std::move(answer); }
    bool listen(); // on 127.0.0.1, a free port
    QUrl url(const QString& path = QString()) const; // https://127.0.0.1:<port><path>
    int connections() const { return m_connections; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int m_connections = 0;
    Answer m_answer;
};
