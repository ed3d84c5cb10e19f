#include "support/LocalHttpServer.h"

#include <memory>

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (auto* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

bool LocalHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool LocalHttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LocalHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    m_routes.insert(method + ' ' + path, std::move(handler));
}

void LocalHttpServer::close()
{
    m_server.close();
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    Request request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(
                lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qint64 length = request.headers.value("content-length", "0").toLongLong();
    request.body = buffer.mid(headEnd + 4);
    if (request.body.size() < length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    requests.append(request);
    emit requestReceived();

    const QByteArray pathOnly = request.path.split('?').value(0);
    Handler handler = m_routes.value(request.method + ' ' + pathOnly, m_fallback);
    Response response = handler ? handler(request) : Response { 404, "not found", {}, {}, -1 };
    if (response.behaviour == Response::Behaviour::neverAnswer) return;
    if (response.behaviour == Response::Behaviour::dropImmediately) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.behaviour == Response::Behaviour::flood) {
        socket->write(out + "Connection: close\r\n\r\n");
        flood(socket, response.body, response.announcedLength);
        return;
    }
    const qint64 announced
        = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
    out += "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    if (response.behaviour == Response::Behaviour::dropAfterHeaders) {
        socket->flush();
        socket->abort();
        return;
    }
    if (response.behaviour == Response::Behaviour::holdOpen) return;
    socket->disconnectFromHost();
}

void LocalHttpServer::flood(QTcpSocket* socket, const QByteArray& body, qint64 total)
{
    // Written as the client takes it, so the server itself never holds more than a chunk.
    const QByteArray filler(64 * 1024, ' ');
    auto sent = std::make_shared<qint64>(body.size());
    socket->write(body);
    auto pump = [socket, filler, sent, total] {
        while (socket->state() == QAbstractSocket::ConnectedState
            && socket->bytesToWrite() < 4 * filler.size() && *sent < total) {
            const QByteArray chunk = filler.left(qMin<qint64>(filler.size(), total - *sent));
            socket->write(chunk);
            *sent += chunk.size();
        }
        if (*sent >= total && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}
