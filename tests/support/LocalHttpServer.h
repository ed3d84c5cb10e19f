#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

// A loopback HTTP/1.1 server on the test's own event loop, for talking to real sockets.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-case
        QByteArray body;
    };
    struct Response
    {
        // flood: sent chunked, with no length; after the body, spaces follow until
        // announcedLength bytes are out, as fast as the client takes them (a server that sends
        // far more than any real answer).
        // holdOpen: the head and body are sent, then the connection stays open without more
        // (a server that stalls or trickles).
        enum class Behaviour {
            respond,
            neverAnswer,
            dropAfterHeaders,
            dropImmediately,
            flood,
            holdOpen
        };
        int status = 200;
        QByteArray body {};
        QList<QPair<QByteArray, QByteArray>> headers {};
        Behaviour behaviour = Behaviour::respond;
        // Announce this length instead of the body's (with dropAfterHeaders: a cut download).
        qint64 announcedLength = -1;
    };
    using Handler = std::function<Response(const Request&)>;

    // A gzip body of `inflatedSize` spaces: a few hundred KB that inflate to far more.
    static QByteArray gzipBomb(qint64 inflatedSize);

    explicit LocalHttpServer(QObject* parent = nullptr);
    bool listen(); // on 127.0.0.1, a free port
    bool listen(quint16 port); // on 127.0.0.1, this port (a server that starts late)
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString& path = QString()) const;
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    void setFallback(Handler handler) { m_fallback = std::move(handler); }
    void close();

    QList<Request> requests;

signals:
    void requestReceived();

private:
    void serve(QTcpSocket* socket);
    void flood(QTcpSocket* socket, const QByteArray& body, qint64 total);
    QTcpServer m_server;
    QMap<QByteArray, Handler> m_routes;
    Handler m_fallback;
};
