/*
 * Parses the release feed into AppRelease. The document must be a JSON object. The four required
 * members must be strings, and the three optional ones must be strings, null or absent. Each check
 * stops at the first problem and writes its message to the error out-parameter, if one was given.
 */
#include "desktop/AppRelease.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Writes the message only when the caller asked for one, and always returns false, so callers can
// return its result directly.
bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// An absent member and a non-string one get different messages; "version": 3 fails as "not a text"
// and is not converted.
bool required(const QJsonObject& object, const QString& key, QString& out, QString* error)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return fail(error, QStringLiteral("The release feed has no \"%1\" member.").arg(key));
    if (!value.isString())
        return fail(error, QStringLiteral("The release feed's \"%1\" is not a text.").arg(key));
    out = value.toString();
    return true;
}

bool optional(
    const QJsonObject& object, const QString& key, std::optional<QString>& out, QString* error)
{
    const QJsonValue value = object.value(key);
    // Absent and null are both accepted without touching out, so the field stays std::nullopt.
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString())
        return fail(error, QStringLiteral("The release feed's \"%1\" is not a text.").arg(key));
    out = value.toString();
    return true;
}

} // namespace

std::optional<AppRelease> AppRelease::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error,
            QStringLiteral("The release feed is not valid JSON (%1 at offset %2).")
                .arg(parseError.errorString())
                .arg(parseError.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        fail(error, QStringLiteral("The release feed is not a JSON object."));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    AppRelease release;
    // The || chain stops at the first member that fails. The error therefore names only that
    // member, and later members are not read, so the order here decides which problem is reported.
    if (!required(object, QStringLiteral("version"), release.version, error)
        || !required(object, QStringLiteral("build"), release.build, error)
        || !required(object, QStringLiteral("releaseDate"), release.releaseDate, error)
        || !required(object, QStringLiteral("downloadURL"), release.downloadURL, error)
        || !optional(object, QStringLiteral("releaseNotes"), release.releaseNotes, error)
        || !optional(
            object, QStringLiteral("minimumMacOSVersion"), release.minimumMacOSVersion, error)
        || !optional(object, QStringLiteral("sha256"), release.sha256, error))
        return std::nullopt;
    return release;
}
