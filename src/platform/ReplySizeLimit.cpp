#include "platform/ReplySizeLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

namespace {

// Qt reads this much past the bound, so that a reply over it shows as over it.
constexpr qint64 kReadSlack = 64 * 1024;

} // namespace

void ReplySizeLimit::askUncompressed(QNetworkRequest& request)
{
    // Setting the header ourselves also turns off Qt's own inflation.
    request.setRawHeader("Accept-Encoding", "identity");
}

ReplySizeLimit::ReplySizeLimit(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBytes(maxBytes)
{
    // Qt's network thread drops a size set before it has taken the request up. A GET is handed
    // to it at once, so this size reaches it right after the request. A request that uploads a
    // body is handed over on the next turn of the event loop: the size is set again on the turn
    // after, which reaches the network thread right after that request and before any answer.
    // Without it, a POST's answer was read unbounded until the headers came back to this
    // thread: hundreds of MB while the main thread was busy.
    reply->setReadBufferSize(maxBytes + kReadSlack);
    QMetaObject::invokeMethod(
        this, [this] { m_reply->setReadBufferSize(m_maxBytes + kReadSlack); },
        Qt::QueuedConnection);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        // Once more, in case the request was handed over later still.
        m_reply->setReadBufferSize(m_maxBytes + kReadSlack);
        bool known = false;
        const qint64 announced
            = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known) check(announced);
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
        [this](qint64 received, qint64) { check(received); });
    // Taken out of the reply as it comes: a full read buffer would stop the transfer short of
    // the bound, and a freed one lets Qt read on.
    connect(reply, &QNetworkReply::readyRead, this, [this] { take(); });
}

QString ReplySizeLimit::description() const
{
    const qint64 megabytes = m_maxBytes / (1024 * 1024);
    return megabytes > 0 && m_maxBytes % (1024 * 1024) == 0
        ? QStringLiteral("The reply is larger than %1 MB.").arg(megabytes)
        : QStringLiteral("The reply is larger than %1 bytes.").arg(m_maxBytes);
}

DecodedContent ReplySizeLimit::body()
{
    take();
    if (m_exceeded) return { std::nullopt, description(), true };
    DecodedContent content
        = decodeContent(m_reply->rawHeader("Content-Encoding"), m_received, m_maxBytes);
    if (content.tooLarge) {
        m_exceeded = true;
        content.error = description();
    }
    return content;
}

void ReplySizeLimit::take()
{
    if (m_exceeded || !m_reply->isOpen()) return;
    m_received += m_reply->readAll();
    check(m_received.size());
}

void ReplySizeLimit::check(qint64 size)
{
    if (m_exceeded || size <= m_maxBytes) return;
    m_exceeded = true;
    // At once, inside the reply's signal: whoever awaits the reply is resumed on a later turn
    // (ReplyFinished), so nothing frees the reply under Qt's feet.
    m_reply->abort();
}

} // namespace platform
