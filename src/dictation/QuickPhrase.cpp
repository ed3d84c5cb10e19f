/*
 * Converts text shortcuts to and from their stored JSON, in the same shape as vocabulary entries.
 * fromJson checks every required field before filling the phrase, and decodeList fails the whole
 * list when any element fails.
 */
#include "dictation/QuickPhrase.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "dictation/JsonFields.h"

QJsonObject QuickPhrase::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), jsonfields::writeUuid(id) },
        { QStringLiteral("trigger"), trigger },
        { QStringLiteral("replacement"), replacement },
        { QStringLiteral("isEnabled"), isEnabled },
        { QStringLiteral("useCount"), useCount },
    };
    // No category means no key; absent and null both read back as none.
    if (category) object.insert(QStringLiteral("category"), *category);
    return object;
}

std::optional<QuickPhrase> QuickPhrase::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    QuickPhrase phrase;

    const auto id = jsonfields::readUuid(object.value(QStringLiteral("id")));
    const QJsonValue trigger = object.value(QStringLiteral("trigger"));
    const QJsonValue replacement = object.value(QStringLiteral("replacement"));
    const QJsonValue isEnabled = object.value(QStringLiteral("isEnabled"));
    const auto useCount = jsonfields::readInt64(object.value(QStringLiteral("useCount")));
    // The id must be in the 8-4-4-4-12 form and useCount a whole number within 64-bit range; a
    // fractional count fails the phrase.
    if (!id || !trigger.isString() || !replacement.isString() || !isEnabled.isBool() || !useCount)
        return std::nullopt;
    // The category is free text: any string is accepted, unlike a vocabulary entry's category.
    if (!jsonfields::readOptionalString(object, QStringLiteral("category"), phrase.category))
        return std::nullopt;

    phrase.id = *id;
    phrase.trigger = trigger.toString();
    phrase.replacement = replacement.toString();
    phrase.isEnabled = isEnabled.toBool();
    phrase.useCount = *useCount;
    return phrase;
}

QByteArray QuickPhrase::encodeList(const QList<QuickPhrase>& phrases)
{
    return QJsonDocument(toJsonList(phrases)).toJson(QJsonDocument::Compact);
}

QJsonArray QuickPhrase::toJsonList(const QList<QuickPhrase>& phrases)
{
    QJsonArray array;
    for (const auto& phrase : phrases)
        array.append(phrase.toJson());
    return array;
}

std::optional<QList<QuickPhrase>> QuickPhrase::decodeList(const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Anything but a JSON array gives none; an empty array gives an empty list, which is a valid
    // stored value.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QList<QuickPhrase> phrases;
    for (const QJsonValue& element : doc.array()) {
        auto phrase = fromJson(element);
        // One bad element drops the whole list, so the service's load keeps its current phrases.
        if (!phrase) return std::nullopt;
        phrases.append(std::move(*phrase));
    }
    return phrases;
}
