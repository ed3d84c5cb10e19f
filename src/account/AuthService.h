#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QObject>

#include "account/AuthState.h"
#include "account/CredentialSource.h"
#include "account/SignInStatus.h"

class QWindow;

namespace platform {
class Clock;
class UserDefaults;
} // namespace platform

// The local account: turns a completed sign-in into a stored profile, restores it on start
// and publishes the sign-in state. There is no account server and no network.
class AuthService : public SignInStatus
{
    Q_OBJECT
public:
    static inline const QString kProfileKey = QStringLiteral("userProfile");
    // The address stored when the credential carries none.
    static inline const QString kPlaceholderEmail = QStringLiteral("private@example.com");

    using WindowList = std::function<QList<QWindow*>()>;

    // Restores the stored profile at once. `windows` lists the application's windows for the
    // presentation anchor; by default the application's top-level windows.
    AuthService(platform::UserDefaults& store, platform::Clock& clock, WindowList windows = {},
        QObject* parent = nullptr);
    ~AuthService() override;

    static AuthService& shared();

    const AuthState& state() const { return m_state; }
    // Also written by the Account page when the user signs out.
    void setState(AuthState state);
    bool isLoading() const { return m_isLoading; }

    std::optional<QString> signedInEmail() const override;

    // Takes the outcome of a credential source's sign-in from now on.
    void attach(CredentialSource& source);

    void saveProfile(const UserProfile& profile);
    void syncUserToBackend(const UserProfile& profile);
    void handleAuthorization(const Authorization& authorization);
    void handleError(const AuthorizationError& error);
    // The window a sign-in sheet is shown over: the application's first window, or a new one
    // that is not shown when it has none.
    QWindow* presentationAnchor();

signals:
    void stateChanged();
    void isLoadingChanged();

private:
    void loadSavedProfile();
    void setLoading(bool loading);
    void syncLater(const UserProfile& profile);

    platform::UserDefaults& m_store;
    platform::Clock& m_clock;
    WindowList m_windows;
    AuthState m_state = AuthState::signedOut();
    bool m_isLoading = false;
    std::vector<std::unique_ptr<QWindow>> m_anchors;
};
