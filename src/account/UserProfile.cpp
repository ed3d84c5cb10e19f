/*
 * Converts a profile to and from the compact JSON object the store keeps, with the provider stored
 * as its lowercase name and the dates as seconds counted from platform::kReferenceEpochSeconds.
 * encode refuses dates that are not finite. decode rejects the whole record on a parse failure, a
 * missing or wrongly typed required key, an unknown provider name, or an avatar value that is
 * neither absent, null, nor a strictly valid URL string.
 */
#include "account/UserProfile.h"

#include <cmath>

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/ReferenceDate.h"

QString UserProfile::rawValue(AuthProvider provider)
{
    switch (provider) {
    case AuthProvider::apple:
        return QStringLiteral("apple");
    case AuthProvider::google:
        return QStringLiteral("google");
    case AuthProvider::email:
        return QStringLiteral("email");
    }
    // Reached only for a value outside the three enumerators.
    return QStringLiteral("apple");
}

std::optional<UserProfile::AuthProvider> UserProfile::providerFromRawValue(const QString& text)
{
    // Names are matched exactly, so "Apple" or "APPLE" gives nothing and decode fails.
    for (const AuthProvider provider :
        { AuthProvider::apple, AuthProvider::google, AuthProvider::email })
        if (rawValue(provider) == text) return provider;
    return std::nullopt;
}

double UserProfile::referenceSeconds(const QDateTime& date)
{
    // Example: a date 1.5 s after the reference epoch gives 1.5; a date before it gives a negative
    // number.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - platform::kReferenceEpochSeconds;
}

QDateTime UserProfile::dateFromReferenceSeconds(double seconds)
{
    // The sum is rounded to whole milliseconds (half away from zero), so any sub-millisecond part
    // of the seconds is lost.
    return QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround((seconds + platform::kReferenceEpochSeconds) * 1000.0)));
}

std::optional<QByteArray> UserProfile::encode() const
{
    // NaN and infinity have no JSON form, so such a profile is not written at all.
    if (!std::isfinite(createdAt) || !std::isfinite(lastActiveAt)) return std::nullopt;
    QJsonObject object {
        { QStringLiteral("id"), id },
        { QStringLiteral("email"), email },
        { QStringLiteral("name"), name },
        { QStringLiteral("provider"), rawValue(provider) },
        { QStringLiteral("createdAt"), createdAt },
        { QStringLiteral("lastActiveAt"), lastActiveAt },
    };
    // Without an avatar the key is left out rather than written as null.
    if (avatarURL)
        object.insert(QStringLiteral("avatarURL"), avatarURL->toString(QUrl::FullyEncoded));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<UserProfile> UserProfile::decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A top-level array or scalar fails here just as malformed text does.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue email = object.value(QStringLiteral("email"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue provider = object.value(QStringLiteral("provider"));
    const QJsonValue createdAt = object.value(QStringLiteral("createdAt"));
    const QJsonValue lastActiveAt = object.value(QStringLiteral("lastActiveAt"));
    // isDouble is true for every JSON number, integers included, so a stored 0 reads back as 0.0.
    if (!id.isString() || !email.isString() || !name.isString() || !provider.isString()
        || !createdAt.isDouble() || !lastActiveAt.isDouble())
        return std::nullopt;
    const auto knownProvider = providerFromRawValue(provider.toString());
    if (!knownProvider) return std::nullopt;

    UserProfile profile;
    profile.id = id.toString();
    profile.email = email.toString();
    profile.name = name.toString();
    profile.provider = *knownProvider;
    profile.createdAt = createdAt.toDouble();
    profile.lastActiveAt = lastActiveAt.toDouble();
    const QJsonValue avatar = object.value(QStringLiteral("avatarURL"));
    // A string that is not a valid URL under strict parsing fails the whole record. Null or an
    // absent key means no avatar, and any other type fails.
    if (avatar.isString()) {
        const QUrl url(avatar.toString(), QUrl::StrictMode);
        if (!url.isValid()) return std::nullopt;
        profile.avatarURL = url;
    } else if (!avatar.isUndefined() && !avatar.isNull()) {
        return std::nullopt;
    }
    return profile;
}
