#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/ContentDecoding.h"

class QNetworkReply;
class QNetworkRequest;

namespace platform {

// Ends a reply whose body grows past a bound. Replies are read whole into memory, and anything
// may listen on a local port or sit behind a feed address: without a bound such a server grows
// the process by as much as it sends before the time-out. The reply is aborted as soon as its
// announced length or the data received passes the bound. The body is taken out of the reply
// as it arrives and Qt's read buffer is bounded too, so that Qt's network thread reads little
// ahead of us and a fast server cannot fill memory before the limit acts.
class ReplySizeLimit : public QObject
{
    Q_OBJECT
public:
    // Far above any real answer of the AI servers or the release feed.
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;

    // Asks for the body as it is: Qt would inflate a compressed one on the main thread, with
    // no bound. Call before sending; read the body only through body().
    static void askUncompressed(QNetworkRequest& request);

    // Owned by the reply; read exceeded() before the reply is deleted. Create it right after
    // sending, before the event loop runs.
    explicit ReplySizeLimit(QNetworkReply* reply, qint64 maxBytes = kDefaultMaxBytes);

    bool exceeded() const { return m_exceeded; }
    // "The reply is larger than 1 MB."
    QString description() const;

    // The finished reply's body, inflated within the bound when the server compressed it all
    // the same; or why it cannot be had.
    DecodedContent body();

private:
    void take();
    void check(qint64 size);

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    bool m_exceeded = false;
    QByteArray m_received;
};

} // namespace platform
