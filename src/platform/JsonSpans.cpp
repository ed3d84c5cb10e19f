#include "platform/JsonSpans.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QVarLengthArray>

namespace platform::jsonspans {
namespace {

// Nesting deeper than this is refused, as the parsed reading refuses it.
constexpr int kMaxDepth = 1024;

qsizetype skipSpace(QByteArrayView t, qsizetype i)
{
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t'))
        ++i;
    return i;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the well-formed UTF-8 sequence at `i` (no overlong forms, surrogates or
// code points beyond U+10FFFF), or 0: the parser refuses such text, so the walk does too.
qsizetype utf8Length(QByteArrayView t, qsizetype i)
{
    const uchar lead = uchar(t[i]);
    qsizetype length = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > t.size()) return 0;
    for (qsizetype k = 1; k < length; ++k) {
        const uchar next = uchar(t[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        point = (point << 6) | (next & 0x3F);
    }
    if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000) || point > 0x10FFFF
        || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

std::optional<qsizetype> stringEnd(QByteArrayView t, qsizetype i)
{
    if (i >= t.size() || t[i] != '"') return std::nullopt;
    for (++i; i < t.size();) {
        const char c = t[i];
        if (c == '"') return i + 1;
        // As lenient as the parser: raw control characters and unknown escapes pass.
        if (uchar(c) >= 0x80) {
            const qsizetype length = utf8Length(t, i);
            if (length == 0) return std::nullopt;
            i += length;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= t.size()) return std::nullopt;
        const char escaped = t[i + 1];
        if (escaped == 'u') {
            if (i + 6 > t.size()) return std::nullopt;
            for (qsizetype k = i + 2; k < i + 6; ++k)
                if (!isHex(t[k])) return std::nullopt;
            i += 6;
        } else {
            i += 2;
        }
    }
    return std::nullopt;
}

// Up to this many characters, a number written as JSON writes it (digits on both sides of a
// point, no exponent) is always a finite double that is not an underflow: no conversion needed.
constexpr qsizetype kPlainNumberLength = 300;

// A number as the parser reads it: it also takes "1.", ".5" and "7.e8", and refuses what does
// not convert to a finite double ("1e400") or what underflows to zero ("1e-400").
std::optional<qsizetype> numberEnd(QByteArrayView t, qsizetype i)
{
    const auto digits = [&](qsizetype at) {
        qsizetype k = at;
        while (k < t.size() && isDigit(t[k]))
            ++k;
        return k;
    };
    const qsizetype begin = i;
    bool plain = true;
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0') {
        ++i;
    } else {
        const qsizetype end = digits(i);
        plain = end > i;
        i = end;
    }
    if (i < t.size() && t[i] == '.') {
        const qsizetype end = digits(i + 1);
        plain = plain && end > i + 1;
        i = end;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        plain = false;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        i = digits(i);
    }
    if (plain && i - begin <= kPlainNumberLength) return i;
    bool converts = false;
    [[maybe_unused]] const double value = t.sliced(begin, i - begin).toDouble(&converts);
    if (!converts) return std::nullopt;
    return i;
}

// The end of the string at `i` in text already accepted: only its quotes and escapes matter.
qsizetype acceptedStringEnd(QByteArrayView t, qsizetype i)
{
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\')
            ++i;
        else if (t[i] == '"')
            return i + 1;
    }
    return t.size();
}

// The end of the value at `i` in text already accepted: brackets and strings, nothing checked.
qsizetype acceptedValueEnd(QByteArrayView t, qsizetype i)
{
    int depth = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            i = acceptedStringEnd(t, i);
            if (depth == 0) return i;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return i;
            if (--depth == 0) return i + 1;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
            return i;
        }
        ++i;
    }
    return i;
}

// A member's name and its colon; the position of its value.
std::optional<qsizetype> memberStart(QByteArrayView t, qsizetype i)
{
    const auto name = stringEnd(t, skipSpace(t, i));
    if (!name) return std::nullopt;
    const qsizetype colon = skipSpace(t, *name);
    if (colon >= t.size() || t[colon] != ':') return std::nullopt;
    return colon + 1;
}

} // namespace

std::optional<qsizetype> valueEnd(QByteArrayView t, qsizetype i, const std::atomic<bool>* stop)
{
    // Iterative: the closers still expected, innermost last.
    QVarLengthArray<char, 32> open;
    // Looked at every so many values: under a millisecond of walking apart.
    constexpr unsigned kStopCheckEvery = 1u << 14;
    unsigned steps = 0;
    for (;;) {
        if (stop && ++steps % kStopCheckEvery == 0 && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        i = skipSpace(t, i);
        if (i >= t.size()) return std::nullopt;
        const char c = t[i];
        bool opened = false;
        if (c == '{' || c == '[') {
            if (open.size() >= kMaxDepth) return std::nullopt;
            open.append(c == '{' ? '}' : ']');
            const qsizetype next = skipSpace(t, i + 1);
            if (next < t.size() && t[next] == open.back()) {
                open.pop_back();
                i = next + 1;
            } else if (c == '{') {
                const auto start = memberStart(t, i + 1);
                if (!start) return std::nullopt;
                i = *start;
                opened = true;
            } else {
                i = i + 1;
                opened = true;
            }
        } else if (c == '"') {
            const auto end = stringEnd(t, i);
            if (!end) return std::nullopt;
            i = *end;
        } else if (c == '-' || c == '.' || isDigit(c)) {
            const auto end = numberEnd(t, i);
            if (!end) return std::nullopt;
            i = *end;
        } else {
            bool literal = false;
            for (const QByteArrayView word :
                { QByteArrayView("true"), QByteArrayView("false"), QByteArrayView("null") }) {
                if (t.sliced(i).startsWith(word)) {
                    i += word.size();
                    literal = true;
                    break;
                }
            }
            if (!literal) return std::nullopt;
        }
        if (opened) continue;
        // After a value: close what ends here, or go on to the next member or element.
        for (;;) {
            if (open.isEmpty()) return i;
            i = skipSpace(t, i);
            if (i >= t.size()) return std::nullopt;
            if (t[i] == open.back()) {
                open.pop_back();
                ++i;
                continue;
            }
            if (t[i] != ',') return std::nullopt;
            if (open.back() == '}') {
                const auto start = memberStart(t, i + 1);
                if (!start) return std::nullopt;
                i = *start;
            } else {
                ++i;
            }
            break;
        }
    }
}

std::optional<Span> wholeValue(QByteArrayView text, const std::atomic<bool>* stop)
{
    // The parser skips a byte-order mark before the value.
    const qsizetype mark = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype begin = skipSpace(text, mark);
    const auto end = valueEnd(text, begin, stop);
    if (!end || skipSpace(text, *end) != text.size()) return std::nullopt;
    return Span { begin, *end };
}

namespace {

// A member's name as the parser compares names: QString::fromUtf8 would drop a byte-order mark at
// its start, which the parser keeps there (a value's text loses it, a name does not).
std::optional<QString> memberName(QByteArrayView t, Span name)
{
    const QByteArrayView inner = t.sliced(name.begin + 1, name.end - name.begin - 2);
    if (inner.startsWith("\xEF\xBB\xBF") && !inner.contains('\\'))
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(inner);
    return stringValue(t, name);
}

} // namespace

bool forEachMember(QByteArrayView t, Span object,
    const std::function<bool(const QString& name, Span value)>& member,
    const std::atomic<bool>* stop)
{
    const QByteArrayView body = t.first(object.end);
    qsizetype i = skipSpace(body, object.begin);
    if (i >= body.size() || body[i] != '{') return false;
    i = skipSpace(body, i + 1);
    if (i < body.size() && body[i] == '}') return true;
    for (;;) {
        const qsizetype nameBegin = skipSpace(body, i);
        const auto start = memberStart(body, nameBegin);
        if (!start) return false;
        const auto name = memberName(body, { nameBegin, stringEnd(body, nameBegin).value() });
        const qsizetype valueBegin = skipSpace(body, *start);
        const auto end = valueEnd(body, valueBegin, stop);
        if (!end || !name) return false;
        if (!member(*name, { valueBegin, *end })) return true;
        i = skipSpace(body, *end);
        if (i >= body.size()) return false;
        if (body[i] == '}') return true;
        if (body[i] != ',') return false;
        ++i;
    }
}

std::optional<Span> lastMember(QByteArrayView t, Span object, QLatin1String name)
{
    const QByteArrayView body = t.first(object.end);
    qsizetype i = skipSpace(body, object.begin);
    if (i >= body.size() || body[i] != '{') return std::nullopt;
    ++i;
    std::optional<Span> found;
    for (;;) {
        const qsizetype nameBegin = skipSpace(body, i);
        if (nameBegin >= body.size() || body[nameBegin] != '"') return found;
        const qsizetype nameEnd = acceptedStringEnd(body, nameBegin);
        if (nameEnd - nameBegin < 2) return found;
        const QByteArrayView raw = body.sliced(nameBegin + 1, nameEnd - nameBegin - 2);
        const bool named = raw.contains('\\') ? stringValue(body, { nameBegin, nameEnd }) == name
                                              : raw == QByteArrayView(name.data(), name.size());
        const qsizetype colon = skipSpace(body, nameEnd);
        if (colon >= body.size() || body[colon] != ':') return found;
        const qsizetype valueBegin = skipSpace(body, colon + 1);
        const qsizetype valueEnd = acceptedValueEnd(body, valueBegin);
        if (named) found = Span { valueBegin, valueEnd };
        i = skipSpace(body, valueEnd);
        if (i >= body.size() || body[i] != ',') return found;
        ++i;
    }
}

bool forEachElement(QByteArrayView t, Span array, const std::function<void(Span)>& element)
{
    return forEachElementWhile(t, array, [&](Span span) {
        element(span);
        return true;
    });
}

bool forEachElementWhile(QByteArrayView t, Span array, const std::function<bool(Span)>& element)
{
    const QByteArrayView body = t.first(array.end);
    qsizetype i = skipSpace(body, array.begin);
    if (i >= body.size() || body[i] != '[') return false;
    i = skipSpace(body, i + 1);
    if (i < body.size() && body[i] == ']') return true;
    for (;;) {
        const qsizetype begin = skipSpace(body, i);
        const auto end = valueEnd(body, begin);
        if (!end) return false;
        if (!element({ begin, *end })) return false;
        i = skipSpace(body, *end);
        if (i >= body.size()) return false;
        if (body[i] == ']') return true;
        if (body[i] != ',') return false;
        ++i;
    }
}

std::optional<QString> stringValue(QByteArrayView t, Span value)
{
    if (value.end - value.begin < 2 || t[value.begin] != '"') return std::nullopt;
    const QByteArrayView inner = t.sliced(value.begin + 1, value.end - value.begin - 2);
    if (!inner.contains('\\')) return QString::fromUtf8(inner);
    // Escapes are rare in names: the parser reads them.
    const QByteArray wrapped
        = '[' + t.sliced(value.begin, value.end - value.begin).toByteArray() + ']';
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped);
    if (!doc.isArray() || !doc.array().at(0).isString()) return std::nullopt;
    return doc.array().at(0).toString();
}

std::optional<double> numberValue(QByteArrayView t, Span value)
{
    if (value.end <= value.begin) return std::nullopt;
    const char first = t[value.begin];
    if (first != '-' && first != '.' && !isDigit(first)) return std::nullopt;
    bool ok = false;
    const double number = t.sliced(value.begin, value.end - value.begin).toDouble(&ok);
    if (!ok) return std::nullopt;
    return number;
}

} // namespace platform::jsonspans
