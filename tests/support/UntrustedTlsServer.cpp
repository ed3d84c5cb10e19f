#include "support/UntrustedTlsServer.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

namespace {

// TEST ONLY: a throw-away key and its self-signed certificate for 127.0.0.1 (valid to 2126),
// made for this server with openssl. It protects nothing and is trusted by nothing.
const char kTestOnlyKey[] = R"(
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgF7LxLCvsQpUeRX58
r36yM7fwYETGNOAfmeFAVouL1o2hRANCAASW+acb+ouzJrlo09G5Eygk4n9VZwQ+
i7gBGN/4vO71Lk06/BiOOFj9NgJcWnPncvX3JkcWrkFzJapImVGmItIM
-----END PRIVATE KEY-----
)";

const char kTestOnlyCertificate[] = R"(
-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUDPgMBXklel3a672ZA40G4U/Y4gYwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMzAzMzk0NVoYDzIxMjYxMTE5
MDMzOTQ1WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAASW+acb+ouzJrlo09G5Eygk4n9VZwQ+i7gBGN/4vO71Lk06/BiOOFj9
NgJcWnPncvX3JkcWrkFzJapImVGmItIMo2QwYjAdBgNVHQ4EFgQUVvMNtfyl5m59
axbbQZ3h7x516h8wHwYDVR0jBBgwFoAUVvMNtfyl5m59axbbQZ3h7x516h8wDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IFTBV3xfB+B+0KQT5ljbxFlhyWW52U5S1l1lBWO+wVqPAiEAwtVJfvTwse5JnQ4k
T16jb1NqzIDpJIrhI0Z2HAXRAsE=
-----END CERTIFICATE-----
)";

} // namespace

UntrustedTlsServer::UntrustedTlsServer(QObject* parent)
    : QTcpServer(parent)
{ }

QSslCertificate UntrustedTlsServer::certificate()
{
    return QSslCertificate(QByteArray(kTestOnlyCertificate));
}

bool UntrustedTlsServer::listen()
{
    return QTcpServer::listen(QHostAddress::LocalHost, 0);
}

QUrl UntrustedTlsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

void UntrustedTlsServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++m_connections;
    socket->setPrivateKey(QSslKey(QByteArray(kTestOnlyKey), QSsl::Ec));
    socket->setLocalCertificate(QSslCertificate(QByteArray(kTestOnlyCertificate)));
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    if (m_answer) {
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", head);
            if (!head.contains("\r\n\r\n")) return;
            socket->write(m_answer(head.split(' ').value(1)));
            socket->disconnectFromHost();
        });
    }
    socket->startServerEncryption();
}
