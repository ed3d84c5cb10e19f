#pragma once

#include "account/SignInStatus.h"

// A sign-in state the test sets by hand; every change announces itself.
class FakeSignInStatus : public SignInStatus
{
    Q_OBJECT
public:
    std::optional<QString> signedInEmail() const override { return m_email; }

    void signIn(const QString& email)
    {
        m_email = email;
        emit signInStateChanged();
    }
    void signOut()
    {
        m_email.reset();
        emit signInStateChanged();
    }

private:
    std::optional<QString> m_email;
};
