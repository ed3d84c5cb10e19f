/*
 * Parses and writes the field types shared by the stored records. Each reader returns none or
 * false for a value of the wrong JSON type or form.
 */
#include "dictation/JsonFields.h"

#include <cmath>

#include <QRegularExpression>

namespace jsonfields {

std::optional<QUuid> readUuid(const QJsonValue& value)
{
    static const QRegularExpression form(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    // Braced or otherwise different spellings are rejected here, before QUuid parses the text.
    if (!form.match(text).hasMatch()) return std::nullopt;
    return QUuid::fromString(text);
}

QString writeUuid(const QUuid& id)
{
    // Upper case without braces, a form that readUuid accepts back.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<qint64> readInt64(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // 2^63 itself does not fit; everything strictly inside does.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= 9223372036854775808.0
        || number < -9223372036854775808.0)
        return std::nullopt;
    // Example: 42.0 gives 42, while 1.5, infinity and 1e19 were rejected above.
    return value.toInteger();
}

bool readOptionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out = std::nullopt;
        return true;
    }
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

} // namespace jsonfields
