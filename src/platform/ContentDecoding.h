#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace platform {

// A reply body as its Content-Encoding says, inflated by us within a bound: Qt would inflate
// on the main thread without one, and a small "gzip bomb" would freeze the window.
struct DecodedContent
{
    std::optional<QByteArray> body;
    // Why there is no body, in words for the user.
    QString error;
    // The inflated body would pass the bound.
    bool tooLarge = false;
};

// `encoding`: the Content-Encoding header (empty or "identity": the body as it is; "gzip",
// "x-gzip", "deflate": inflated; anything else is refused).
DecodedContent decodeContent(const QByteArray& encoding, const QByteArray& body, qint64 maxBytes);

} // namespace platform
