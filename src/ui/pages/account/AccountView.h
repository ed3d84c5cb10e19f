#pragma once

#include <QWidget>

#include "account/UserProfile.h"

class AuthService;
class CardFrame;
class QPushButton;
class QVBoxLayout;

namespace platform {
class Prompter;
class UserDefaults;
} // namespace platform

// The Account page: the signed-in profile with a sign-out row, or the sign-in card for every
// other state. It follows the sign-in state at once whenever that changes.
class AccountView : public QWidget
{
    Q_OBJECT
public:
    AccountView(AuthService& authService, platform::UserDefaults& store,
        platform::Prompter& prompter, QWidget* parent = nullptr);

    // The card shown now: "profileCard" or "signInPrompt" by object name.
    CardFrame* card() const { return m_card; }
    // The sign-out row's button; none unless signed in.
    QPushButton* signOutButton() const { return m_signOut; }
    bool showingSignOutAlert() const { return m_showingSignOutAlert; }

    // Asks for a confirmation and signs out when given.
    void confirmSignOut();
    // Signed out at once; the stored profile is removed.
    void signOut();

    // The provider line's symbol and text.
    static QString providerSymbol(UserProfile::AuthProvider provider);
    static QString providerText(UserProfile::AuthProvider provider);

private:
    void rebuild();
    CardFrame* profileCard();
    CardFrame* signInPrompt();
    QWidget* signOutRow();

    AuthService& m_auth;
    platform::UserDefaults& m_store;
    platform::Prompter& m_prompter;
    QVBoxLayout* m_column;
    CardFrame* m_card = nullptr;
    QWidget* m_signOutRow = nullptr;
    QPushButton* m_signOut = nullptr;
    bool m_showingSignOutAlert = false;
};
