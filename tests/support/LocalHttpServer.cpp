/*
 * Serves HTTP on loopback from the test's event loop: each accepted socket is parsed on every
 * readyRead, each complete request is recorded and announced, and the route for its method and
 * path, or the fallback, builds a response whose behaviour decides whether it is sent, dropped,
 * held open or flooded.
 */
#include "support/LocalHttpServer.h"

#include <memory>

#include <zlib.h>

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several sockets, so the loop drains them all.
        while (auto* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

bool LocalHttpServer::listen()
{
    // Port 0 lets the system pick a free port, which port() reports afterwards.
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
    // Keys read like "GET /x"; routing the same method and path again replaces the handler.
    m_routes.insert(method + ' ' + path, std::move(handler));
}

void LocalHttpServer::close()
{
    m_server.close();
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    // Bytes from earlier readyRead calls wait in a socket property until the blank line ending the
    // head, and then the whole body, have arrived.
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
    // A missing Content-Length counts as 0, so such a request is served as soon as its head is in.
    const qint64 length = request.headers.value("content-length", "0").toLongLong();
    request.body = buffer.mid(headEnd + 4);
    if (request.body.size() < length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    requests.append(request);
    emit requestReceived();

    // Routes ignore the query string: GET /a?b=1 uses the handler for GET /a, and no route or
    // fallback gives 404.
    const QByteArray pathOnly = request.path.split('?').value(0);
    Handler handler = m_routes.value(request.method + ' ' + pathOnly, m_fallback);
    Response response = handler ? handler(request) : Response { 404, "not found", {}, {}, -1 };
    // neverAnswer leaves the socket open and silent; dropImmediately resets it before anything is
    // written.
    if (response.behaviour == Response::Behaviour::neverAnswer) return;
    if (response.behaviour == Response::Behaviour::dropImmediately) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.behaviour == Response::Behaviour::flood) {
        socket->write(out + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        flood(socket, response.body, response.announcedLength);
        return;
    }
    // announcedLength may differ from the body: announcing 1000 with a 10-byte body and
    // dropAfterHeaders gives a cut download.
    const qint64 announced
        = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
    out += "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    if (response.behaviour == Response::Behaviour::dropAfterHeaders) {
        // Flushed before abort, which would otherwise discard the unwritten head and body.
        socket->flush();
        socket->abort();
        return;
    }
    if (response.behaviour == Response::Behaviour::holdOpen) return;
    socket->disconnectFromHost();
}

void LocalHttpServer::flood(QTcpSocket* socket, const QByteArray& body, qint64 total)
{
    auto chunked = [](const QByteArray& data) {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    };
    // Written as the client takes it, so the server itself never holds more than a chunk.
    const QByteArray filler(64 * 1024, ' ');
    auto sent = std::make_shared<qint64>(body.size());
    auto ended = std::make_shared<bool>(false);
    if (!body.isEmpty()) socket->write(chunked(body));
    // pump runs on each bytesWritten, topping the queue up while it holds under four fillers (256
    // KiB) until sent, which began at the body's size, reaches total; then it writes the final
    // zero-size chunk once and disconnects when the queue is empty.
    auto pump = [socket, filler, sent, ended, total, chunked] {
        while (socket->state() == QAbstractSocket::ConnectedState
            && socket->bytesToWrite() < 4 * filler.size() && *sent < total) {
            const QByteArray chunk = filler.left(qMin<qint64>(filler.size(), total - *sent));
            socket->write(chunked(chunk));
            *sent += chunk.size();
        }
        if (*sent >= total && !*ended) {
            *ended = true;
            socket->write("0\r\n\r\n");
        }
        if (*sent >= total && socket->bytesToWrite() == 0) socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

QByteArray LocalHttpServer::gzipBomb(qint64 inflatedSize)
{
    z_stream stream {};
    // Window bits 15 + 16 make deflate write a gzip header and trailer around the stream.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray input(1 << 20, ' ');
    QByteArray output;
    QByteArray buffer(1 << 16, '\0');
    for (qint64 done = 0; done < inflatedSize;) {
        const qint64 piece = qMin<qint64>(input.size(), inflatedSize - done);
        done += piece;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(piece);
        const int flush = done >= inflatedSize ? Z_FINISH : Z_NO_FLUSH;
        // deflate is called again while it fills the whole 64 KiB buffer; room left over means
        // this piece of input is consumed.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            output.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return output;
}
