/*
 * Converts vocabulary entries to and from the JSON stored for them. fromJson reads every required
 * field first and fills the entry only when all have the right type, so a malformed object yields
 * none rather than a partly filled entry. decodeList applies it to each array element and gives up
 * on the first failure. encodeList and toJsonList write the list in its order.
 */
#include "dictation/DictionaryWord.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "dictation/JsonFields.h"

QJsonObject DictionaryWord::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), jsonfields::writeUuid(id) },
        { QStringLiteral("word"), word },
        { QStringLiteral("category"), rawValue(category) },
        { QStringLiteral("isEnabled"), isEnabled },
        { QStringLiteral("isCorrection"), isCorrection },
        { QStringLiteral("useCount"), useCount },
    };
    // A missing sound-alike is left out rather than written as null; fromJson reads either back as
    // none.
    if (soundsLike) object.insert(QStringLiteral("soundsLike"), *soundsLike);
    return object;
}

std::optional<DictionaryWord> DictionaryWord::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    DictionaryWord entry;

    const auto id = jsonfields::readUuid(object.value(QStringLiteral("id")));
    const QJsonValue word = object.value(QStringLiteral("word"));
    const QJsonValue category = object.value(QStringLiteral("category"));
    const QJsonValue isEnabled = object.value(QStringLiteral("isEnabled"));
    const QJsonValue isCorrection = object.value(QStringLiteral("isCorrection"));
    const auto useCount = jsonfields::readInt64(object.value(QStringLiteral("useCount")));
    if (!id || !word.isString() || !category.isString() || !isEnabled.isBool()
        || !isCorrection.isBool() || !useCount)
        return std::nullopt;
    // A category string that names no WordCategory value fails the entry.
    const auto parsedCategory = fromRawValue<WordCategory>(category.toString());
    if (!parsedCategory) return std::nullopt;
    if (!jsonfields::readOptionalString(object, QStringLiteral("soundsLike"), entry.soundsLike))
        return std::nullopt;

    entry.id = *id;
    entry.word = word.toString();
    entry.category = *parsedCategory;
    entry.isEnabled = isEnabled.toBool();
    entry.isCorrection = isCorrection.toBool();
    entry.useCount = *useCount;
    return entry;
}

QByteArray DictionaryWord::encodeList(const QList<DictionaryWord>& words)
{
    return QJsonDocument(toJsonList(words)).toJson(QJsonDocument::Compact);
}

QJsonArray DictionaryWord::toJsonList(const QList<DictionaryWord>& words)
{
    QJsonArray array;
    for (const auto& entry : words)
        array.append(entry.toJson());
    return array;
}

std::optional<QList<DictionaryWord>> DictionaryWord::decodeList(const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Malformed JSON and a top-level object both fail; an empty array decodes to an empty list.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QList<DictionaryWord> words;
    for (const QJsonValue& element : doc.array()) {
        auto entry = fromJson(element);
        // Example: three elements where the second lacks "isEnabled" give none, not a list of two.
        if (!entry) return std::nullopt;
        words.append(std::move(*entry));
    }
    return words;
}
