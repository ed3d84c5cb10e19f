#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <QByteArrayView>
#include <QString>

namespace platform {

// Walks JSON text without building it: a record of thousands of entries can be checked and
// its few wanted parts found at a fraction of the memory a parsed document takes.
namespace jsonspans {

// [begin, end) of one JSON value in the text.
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// A walk given `stop` ends early with nothing (false) once it is set: a worker walking a long
// record then leaves within a millisecond or so of a quit.

// The end of the well-formed JSON value that starts at `pos` (after white space), or nothing.
std::optional<qsizetype> valueEnd(
    QByteArrayView text, qsizetype pos, const std::atomic<bool>* stop = nullptr);
// The span of the one value that is the whole text (white space around it and a byte-order
// mark before it allowed).
std::optional<Span> wholeValue(QByteArrayView text, const std::atomic<bool>* stop = nullptr);
// Calls `member` for each member of the object at `object`, in order, until it returns false.
// False when the span is not a well-formed object.
bool forEachMember(QByteArrayView text, Span object,
    const std::function<bool(const QString& name, Span value)>& member,
    const std::atomic<bool>* stop = nullptr);
// The value of the last member named `name` (the one the parser keeps when a name repeats) in
// an object the walk has already accepted: its values are skipped, not checked again.
std::optional<Span> lastMember(QByteArrayView text, Span object, QLatin1String name);
// Calls `element` for each element of the array at `array`; false when it is not one.
bool forEachElement(QByteArrayView text, Span array, const std::function<void(Span)>& element);
// The same until `element` returns false; then false as well.
bool forEachElementWhile(QByteArrayView text, Span array, const std::function<bool(Span)>& element);
// A string value's text, a number's value; nothing for a value of another kind.
std::optional<QString> stringValue(QByteArrayView text, Span value);
std::optional<double> numberValue(QByteArrayView text, Span value);

} // namespace jsonspans
} // namespace platform
