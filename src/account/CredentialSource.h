#pragma once

#include <optional>
#include <variant>

#include <QObject>
#include <QString>

// What a completed sign-in hands over. Only the Apple ID credential signs anybody in; any
// other kind of credential is refused.
struct PersonNameComponents
{
    std::optional<QString> givenName;
    std::optional<QString> familyName;
};

struct AppleIdCredential
{
    QString user;
    std::optional<QString> email;
    std::optional<PersonNameComponents> fullName;
};

struct OtherCredential
{
    QString kind;
};

struct Authorization
{
    std::variant<AppleIdCredential, OtherCredential> credential;
};

struct AuthorizationError
{
    // The user closed the sign-in sheet.
    static constexpr int kCanceled = 1001;

    int code = 0;
    QString localizedDescription;
};

// A provider of sign-in credentials. The desktop offers none, so none ships; a provider tells
// its outcome through these two signals and the sign-in service takes it from there.
class CredentialSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void didCompleteWithAuthorization(const Authorization& authorization);
    void didCompleteWithError(const AuthorizationError& error);
};
