#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

// The signed-in user, as stored under "userProfile".
struct UserProfile
{
    enum class AuthProvider { apple, google, email };

    QString id;
    // Exactly as the credential delivered it (no case folding, no trimming).
    QString email;
    QString name;
    std::optional<QUrl> avatarURL;
    AuthProvider provider = AuthProvider::apple;
    // Seconds since 2001-01-01 00:00:00 UTC, kept as the stored numbers so that they read back
    // exactly.
    double createdAt = 0;
    double lastActiveAt = 0;

    static QString rawValue(AuthProvider provider);
    static std::optional<AuthProvider> providerFromRawValue(const QString& text);

    static double referenceSeconds(const QDateTime& date);
    static QDateTime dateFromReferenceSeconds(double seconds);

    // Compact UTF-8 JSON; nothing when a date is not a finite number.
    std::optional<QByteArray> encode() const;
    // Every key but "avatarURL" is required; an unknown provider or a date that is not a
    // number fails.
    static std::optional<UserProfile> decode(const QByteArray& bytes);
};
