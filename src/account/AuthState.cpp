/*
 * Builds the sign-in states that carry data and compares them. A signed-in state holds only a
 * profile and an error only a message, and equality looks at nothing but the field that the kind
 * carries.
 */
#include "account/AuthState.h"

AuthState AuthState::signedIn(UserProfile profile)
{
    AuthState state(Kind::signedIn);
    state.m_profile = std::move(profile);
    return state;
}

AuthState AuthState::error(QString message)
{
    AuthState state(Kind::error);
    state.m_message = std::move(message);
    return state;
}

bool AuthState::operator==(const AuthState& other) const
{
    if (m_kind != other.m_kind) return false;
    switch (m_kind) {
    case Kind::signedIn:
        return m_profile->id == other.m_profile->id;
    case Kind::error:
        return m_message == other.m_message;
    case Kind::signedOut:
    case Kind::signingIn:
        return true;
    }
    return false;
}
