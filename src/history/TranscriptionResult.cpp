/*
 * Converts transcription records and their word timings to and from JSON, and decodes stored lists
 * of records, optionally keeping only the newest entries. Encoding refuses any record that holds a
 * non-finite number. Decoding refuses the whole list when any kept entry has a missing or mistyped
 * required field, a malformed id, an unknown model or an invalid audio address. One decodeNewest
 * variant works on raw bytes, locating entries by span and parsing only the kept ones; another
 * works on an already parsed array. Both select entries by timestamp through newestIndices and
 * return them in stored order.
 */
#include "history/TranscriptionResult.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include "platform/JsonSpans.h"
#include "platform/ReferenceDate.h"

namespace {

// The indices of the `limit` newest of `count` entries, in their stored order; the timestamps
// are read only when there are more entries than that.
QList<qsizetype> newestIndices(
    qsizetype count, qsizetype limit, const std::function<double(qsizetype)>& stampAt)
{
    // When every entry fits, the indices are returned unchanged. Otherwise a stable sort orders
    // them by timestamp from newest to oldest, so the first-stored entry wins a tie. The first
    // `limit` indices are taken and then sorted back into stored order. For example, stamps [5, 9,
    // 1, 9] with a limit of 2 keep indices 1 and 3.
    QList<qsizetype> kept(count);
    std::iota(kept.begin(), kept.end(), 0);
    if (count <= limit) return kept;
    QList<double> stamps(count);
    for (qsizetype i = 0; i < count; ++i)
        stamps[i] = stampAt(i);
    std::stable_sort(
        kept.begin(), kept.end(), [&](qsizetype a, qsizetype b) { return stamps[a] > stamps[b]; });
    kept.resize(limit);
    std::sort(kept.begin(), kept.end());
    return kept;
}

bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// A missing or null value leaves out untouched and succeeds. Any other value must pass read, or
// the caller refuses the record.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, const QString& key, std::optional<T>& out, Read read)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) return true;
    return read(value, out);
}

bool readString(const QJsonValue& value, std::optional<QString>& out)
{
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

bool readNumber(const QJsonValue& value, std::optional<double>& out)
{
    if (!value.isDouble()) return false;
    out = value.toDouble();
    return true;
}

} // namespace

// The probability key is left out when the value is absent, whereas the export writes null for it.
std::optional<QJsonObject> WordTimestamp::toJson() const
{
    if (!std::isfinite(start) || !std::isfinite(end)) return std::nullopt;
    if (probability && !std::isfinite(*probability)) return std::nullopt;
    QJsonObject object { { QStringLiteral("word"), word }, { QStringLiteral("start"), start },
        { QStringLiteral("end"), end } };
    if (probability) object.insert(QStringLiteral("probability"), *probability);
    return object;
}

// word, start and end are required and must have the right types. probability may be missing or
// null, but any other non-number fails the word.
std::optional<WordTimestamp> WordTimestamp::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue word = object.value(QStringLiteral("word"));
    const QJsonValue start = object.value(QStringLiteral("start"));
    const QJsonValue end = object.value(QStringLiteral("end"));
    if (!word.isString() || !start.isDouble() || !end.isDouble()) return std::nullopt;
    WordTimestamp result { word.toString(), start.toDouble(), end.toDouble(), std::nullopt };
    if (!readOptional(object, QStringLiteral("probability"), result.probability, readNumber))
        return std::nullopt;
    return result;
}

QDateTime TranscriptionResult::date() const
{
    // A stored record may hold any finite number: a date beyond 100 million days either side
    // of 1970 is held at that bound instead of overflowing the conversion.
    constexpr double kLimitMs = 8.64e15;
    // timestamp counts seconds from the platform reference epoch. Adding kReferenceEpochSeconds
    // gives Unix seconds, which are then scaled to milliseconds, rounded to the nearest value and
    // returned in UTC. NaN maps to the Unix epoch.
    const double ms = (timestamp + platform::kReferenceEpochSeconds) * 1000.0;
    const double bounded = std::isnan(ms) ? 0.0 : std::clamp(ms, -kLimitMs, kLimitMs);
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(bounded)), QTimeZone::utc());
}

double TranscriptionResult::referenceSeconds(const QDateTime& date)
{
    // Inverse of date() to millisecond precision, in the same reference-epoch seconds.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - platform::kReferenceEpochSeconds;
}

std::optional<QJsonObject> TranscriptionResult::toJson() const
{
    for (const double number : { timestamp, duration, processingTime })
        if (!std::isfinite(number)) return std::nullopt;
    if (confidence && !std::isfinite(*confidence)) return std::nullopt;

    QJsonObject object;
    // The id is written as 36 upper-case characters without braces, the exact length that fromJson
    // requires.
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("text"), text);
    if (improvedText) object.insert(QStringLiteral("improvedText"), *improvedText);
    object.insert(QStringLiteral("timestamp"), timestamp);
    object.insert(QStringLiteral("duration"), duration);
    object.insert(QStringLiteral("processingTime"), processingTime);
    object.insert(QStringLiteral("modelUsed"), rawValue(modelUsed));
    if (language) object.insert(QStringLiteral("language"), *language);
    if (confidence) object.insert(QStringLiteral("confidence"), *confidence);
    if (wordTimestamps) {
        QJsonArray words;
        for (const auto& word : *wordTimestamps) {
            const auto encoded = word.toJson();
            if (!encoded) return std::nullopt;
            words.append(*encoded);
        }
        object.insert(QStringLiteral("wordTimestamps"), words);
    }
    if (audioFileURL)
        object.insert(QStringLiteral("audioFileURL"), audioFileURL->toString(QUrl::FullyEncoded));
    return object;
}

std::optional<TranscriptionResult> TranscriptionResult::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    TranscriptionResult result;

    const QJsonValue id = object.value(QStringLiteral("id"));
    // Requiring exactly 36 characters refuses the braced form. Because an unparsable string yields
    // the null id, the null id is accepted only when the text is that id's own written form.
    if (!id.isString() || id.toString().size() != 36) return std::nullopt;
    result.id = QUuid::fromString(id.toString());
    if (result.id.isNull()
        && id.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;

    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!text.isString()) return std::nullopt;
    result.text = text.toString();
    if (!readOptional(object, QStringLiteral("improvedText"), result.improvedText, readString))
        return std::nullopt;

    const QJsonValue timestamp = object.value(QStringLiteral("timestamp"));
    const QJsonValue duration = object.value(QStringLiteral("duration"));
    const QJsonValue processingTime = object.value(QStringLiteral("processingTime"));
    if (!timestamp.isDouble() || !duration.isDouble() || !processingTime.isDouble())
        return std::nullopt;
    result.timestamp = timestamp.toDouble();
    result.duration = duration.toDouble();
    result.processingTime = processingTime.toDouble();

    const QJsonValue model = object.value(QStringLiteral("modelUsed"));
    if (!model.isString()) return std::nullopt;
    // A model name with no matching variant refuses the record.
    const auto variant = fromRawValue<WhisperModelVariant>(model.toString());
    if (!variant) return std::nullopt;
    result.modelUsed = *variant;

    if (!readOptional(object, QStringLiteral("language"), result.language, readString)
        || !readOptional(object, QStringLiteral("confidence"), result.confidence, readNumber))
        return std::nullopt;

    const QJsonValue words = object.value(QStringLiteral("wordTimestamps"));
    // A missing or null key leaves wordTimestamps unset, while an empty array sets it to an empty
    // list. One bad word refuses the whole record.
    if (!isAbsent(words)) {
        if (!words.isArray()) return std::nullopt;
        QList<WordTimestamp> list;
        for (const QJsonValue& element : words.toArray()) {
            const auto word = WordTimestamp::fromJson(element);
            if (!word) return std::nullopt;
            list.append(*word);
        }
        result.wordTimestamps = list;
    }

    const QJsonValue url = object.value(QStringLiteral("audioFileURL"));
    if (!isAbsent(url)) {
        if (!url.isString()) return std::nullopt;
        const QUrl given(url.toString(), QUrl::StrictMode);
        // Held as it is written back: QUrl keeps some characters as given (a "#" inside the
        // fragment) that it writes encoded, and the two do not compare equal, so such a record
        // would change at every save. Both forms are the same address.
        const QUrl parsed(given.toString(QUrl::FullyEncoded), QUrl::StrictMode);
        // StrictMode rejects malformed input, and an empty string would parse to an empty URL,
        // which is also refused.
        if (!given.isValid() || !parsed.isValid() || parsed.isEmpty()) return std::nullopt;
        result.audioFileURL = parsed;
    }
    return result;
}

// Compact bytes of the whole list, or nullopt when any record cannot be encoded.
std::optional<QByteArray> TranscriptionResult::encodeList(const QList<TranscriptionResult>& results)
{
    const auto array = toJsonList(results);
    if (!array) return std::nullopt;
    return QJsonDocument(*array).toJson(QJsonDocument::Compact);
}

std::optional<QJsonArray> TranscriptionResult::toJsonList(const QList<TranscriptionResult>& results)
{
    QJsonArray array;
    for (const auto& result : results) {
        const auto encoded = result.toJson();
        if (!encoded) return std::nullopt;
        array.append(*encoded);
    }
    return array;
}

// With no limit every entry is kept and decoded in stored order.
std::optional<QList<TranscriptionResult>> TranscriptionResult::decodeList(const QByteArray& bytes)
{
    return decodeNewest(bytes, std::numeric_limits<qsizetype>::max());
}

std::optional<QList<TranscriptionResult>> TranscriptionResult::decodeNewest(
    const QByteArray& bytes, qsizetype limit, qsizetype* total)
{
    // wholeValue locates the span of the top-level value, and the bytes are refused when it finds
    // none.
    const auto whole = platform::jsonspans::wholeValue(bytes);
    if (!whole) return std::nullopt;
    return decodeNewest(bytes, *whole, limit, total);
}

// abandon is polled during the walk and at each timestamp read, and a set flag makes the call
// return nullopt. A null pointer means the call is never abandoned.
std::optional<QList<TranscriptionResult>> TranscriptionResult::decodeNewest(QByteArrayView text,
    platform::jsonspans::Span list, qsizetype limit, qsizetype* total,
    const std::atomic<bool>* abandon)
{
    const auto abandoned = [abandon] { return abandon && abandon->load(); };
    namespace spans = platform::jsonspans;
    // Walked, not parsed: only the kept entries become objects, so a long record costs its
    // bytes and a few numbers per entry instead of a parsed copy many times its size.
    QList<spans::Span> elements;
    const bool isArray = spans::forEachElementWhile(text, list, [&](spans::Span element) {
        elements.append(element);
        return !abandoned();
    });
    if (!isArray || abandoned()) return std::nullopt;
    // total counts every entry in the list, including entries that are not kept.
    if (total) *total = elements.size();
    const QList<qsizetype> kept = newestIndices(elements.size(), limit, [&](qsizetype i) {
        // A timestamp that is not a number sorts last; decoding refuses it if it is kept. A
        // repeated name counts as the parser reads it: the last one.
        if (abandoned()) return -qInf();
        const auto stamp = spans::lastMember(text, elements.at(i), QLatin1String("timestamp"));
        return stamp ? spans::numberValue(text, *stamp).value_or(-qInf()) : -qInf();
    });
    if (abandoned()) return std::nullopt;
    QList<TranscriptionResult> results;
    results.reserve(kept.size());
    for (const qsizetype index : std::as_const(kept)) {
        const spans::Span element = elements.at(index);
        // Each kept element is parsed on its own from its slice of the bytes.
        const QJsonDocument doc = QJsonDocument::fromJson(
            text.sliced(element.begin, element.end - element.begin).toByteArray());
        if (!doc.isObject()) return std::nullopt;
        const auto result = TranscriptionResult::fromJson(doc.object());
        if (!result) return std::nullopt;
        results.append(*result);
    }
    return results;
}

std::optional<QList<TranscriptionResult>> TranscriptionResult::decodeNewest(
    const QJsonValue& list, qsizetype limit, qsizetype* total)
{
    if (!list.isArray()) return std::nullopt;
    const QJsonArray array = list.toArray();
    if (total) *total = array.size();
    // An element that is not an object reads as an empty object, so its missing timestamp also
    // sorts last.
    const QList<qsizetype> kept = newestIndices(array.size(), limit, [&](qsizetype i) {
        // A timestamp that is not a number sorts last; decoding refuses it if it is kept.
        const QJsonValue stamp = array.at(i).toObject().value(QStringLiteral("timestamp"));
        return stamp.isDouble() ? stamp.toDouble() : -qInf();
    });
    QList<TranscriptionResult> results;
    results.reserve(kept.size());
    for (const qsizetype index : std::as_const(kept)) {
        const auto result = TranscriptionResult::fromJson(array.at(index));
        if (!result) return std::nullopt;
        results.append(*result);
    }
    return results;
}
