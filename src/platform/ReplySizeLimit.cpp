#include "platform/ReplySizeLimit.h"

#include <QNetworkReply>

namespace platform {

ReplySizeLimit::ReplySizeLimit(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBytes(maxBytes)
{
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        bool known = false;
        const qint64 announced
            = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known) check(announced);
    });
    // Bytes on the wire, and bytes waiting to be read after decompression.
    connect(reply, &QNetworkReply::downloadProgress, this,
        [this](qint64 received, qint64) { check(received); });
    connect(reply, &QNetworkReply::readyRead, this, [this] { check(m_reply->bytesAvailable()); });
}

QString ReplySizeLimit::description() const
{
    const qint64 megabytes = m_maxBytes / (1024 * 1024);
    return megabytes > 0 && m_maxBytes % (1024 * 1024) == 0
        ? QStringLiteral("The reply is larger than %1 MB.").arg(megabytes)
        : QStringLiteral("The reply is larger than %1 bytes.").arg(m_maxBytes);
}

void ReplySizeLimit::check(qint64 size)
{
    if (m_exceeded || size <= m_maxBytes) return;
    m_exceeded = true;
    m_reply->abort();
}

} // namespace platform
