/*
 * Checks a reply body against its Content-Encoding and a size bound. Plain bodies are only
 * measured, gzip and zlib bodies are inflated by zlib in 64 KiB steps and stopped as soon as the
 * output passes the bound, and any other encoding is refused. Each outcome is a DecodedContent
 * holding a body, a reason for the user, or the tooLarge flag.
 */
#include "platform/ContentDecoding.h"

#include <zlib.h>

namespace platform {

namespace {

DecodedContent failed(const QString& reason)
{
    return { std::nullopt, QStringLiteral("Decompression failed: ") + reason, false };
}

DecodedContent inflated(const QByteArray& body, qint64 maxBytes)
{
    z_stream stream {};
    // 15 + 32: a gzip or a zlib header, told apart by the data.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return failed(QStringLiteral("out of memory"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    stream.avail_in = uInt(body.size());
    QByteArray out;
    // One byte past the bound tells "exactly the bound" from "more".
    const qint64 room = maxBytes + 1;
    char chunk[64 * 1024];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        // Output room is capped at maxBytes + 1 in total: with maxBytes 100 and 90 bytes already
        // out, only 11 more fit, so a bomb never grows the buffer beyond the bound plus one.
        stream.avail_out = uInt(qMin<qint64>(sizeof chunk, room - out.size()));
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(reinterpret_cast<char*>(stream.next_out) - chunk));
        if (out.size() > maxBytes) {
            inflateEnd(&stream);
            return { std::nullopt, {}, true };
        }
        // Z_BUF_ERROR with no input left means the body ran out before the stream ended; breaking
        // here keeps the loop from spinning with nothing to read.
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    // The message is copied before inflateEnd, which releases the stream's state.
    const QString message = stream.msg ? QString::fromLatin1(stream.msg) : QString();
    inflateEnd(&stream);
    if (result == Z_STREAM_END) return { out, {}, false };
    if (result == Z_OK || result == Z_BUF_ERROR)
        return failed(QStringLiteral("the compressed data ends early"));
    return failed(message.isEmpty() ? QStringLiteral("damaged compressed data") : message);
}

} // namespace

DecodedContent decodeContent(const QByteArray& encoding, const QByteArray& body, qint64 maxBytes)
{
    const QByteArray name = encoding.trimmed().toLower();
    if (name.isEmpty() || name == "identity") {
        if (body.size() > maxBytes) return { std::nullopt, {}, true };
        return { body, {}, false };
    }
    if (name == "gzip" || name == "x-gzip" || name == "deflate") return inflated(body, maxBytes);
    return failed(QStringLiteral("the reply is encoded as \"%1\", which cannot be read")
                      .arg(QString::fromLatin1(encoding.trimmed())));
}

} // namespace platform
