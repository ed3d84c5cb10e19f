#pragma once

#include <QObject>
#include <QString>

class QNetworkReply;

namespace platform {

// Ends a reply whose body grows past a bound. Replies are read whole into memory, and anything
// may listen on a local port or sit behind a feed address: without a bound such a server grows
// the process by as much as it sends before the time-out. The reply is aborted as soon as its
// announced length or the data received passes the bound.
class ReplySizeLimit : public QObject
{
    Q_OBJECT
public:
    // Far above any real answer of the AI servers or the release feed.
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;

    // Owned by the reply; read exceeded() before the reply is deleted.
    explicit ReplySizeLimit(QNetworkReply* reply, qint64 maxBytes = kDefaultMaxBytes);

    bool exceeded() const { return m_exceeded; }
    // "The reply is larger than 1 MB."
    QString description() const;

private:
    void check(qint64 size);

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    bool m_exceeded = false;
};

} // namespace platform
