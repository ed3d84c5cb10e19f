#pragma once

#include <optional>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

// Strict readers for the stored records: a value of the wrong type fails the record.
namespace jsonfields {

// The 36-character 8-4-4-4-12 form, in either letter case.
std::optional<QUuid> readUuid(const QJsonValue& value);
QString writeUuid(const QUuid& id);
// An integral JSON number that fits a signed 64-bit integer.
std::optional<qint64> readInt64(const QJsonValue& value);
// Absent or null reads as none; any other non-string fails.
bool readOptionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out);

} // namespace jsonfields
