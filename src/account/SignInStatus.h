#pragma once

#include <optional>

#include <QObject>
#include <QString>

// What the main window needs of the sign-in service: the e-mail address of the signed-in
// profile, and a notice whenever the sign-in state changes (the administrator entry is
// offered only while the address is an administrator's).
class SignInStatus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The profile's address while signed in with a profile; none when signed out, signing
    // in or failed.
    virtual std::optional<QString> signedInEmail() const = 0;

signals:
    void signInStateChanged();
};
