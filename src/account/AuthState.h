#pragma once

#include <optional>

#include <QString>

#include "account/UserProfile.h"

// The sign-in state. Two signed-in states are equal when their profiles share the id; two
// errors when their messages are equal.
class AuthState
{
public:
    enum class Kind { signedIn, error, signedOut, signingIn };

    // Signed out, the initial state.
    AuthState()
        : m_kind(Kind::signedOut)
    { }

    static AuthState signedIn(UserProfile profile);
    static AuthState error(QString message);
    static AuthState signedOut() { return AuthState(Kind::signedOut); }
    static AuthState signingIn() { return AuthState(Kind::signingIn); }

    Kind kind() const { return m_kind; }
    // The profile while signed in.
    const std::optional<UserProfile>& profile() const { return m_profile; }
    // The message of an error; empty otherwise.
    QString message() const { return m_message; }

    bool operator==(const AuthState& other) const;

private:
    explicit AuthState(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
    std::optional<UserProfile> m_profile;
    QString m_message;
};
