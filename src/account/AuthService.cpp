/*
 * Keeps the local sign-in state. The constructor restores a stored profile, and once a credential
 * source is attached its completion signals become either a new profile or an error state. Each
 * path that signs someone in does three things in order: it sets the state, writes the profile
 * back under kProfileKey, and queues a backend sync that only logs. setState emits both this
 * class's stateChanged and the base class's signInStateChanged. presentationAnchor supplies a
 * window for a sign-in sheet and makes its own hidden windows when the application has none.
 */
#include "account/AuthService.h"

#include <QGuiApplication>
#include <QWindow>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

AuthService::AuthService(
    platform::UserDefaults& store, platform::Clock& clock, WindowList windows, QObject* parent)
    : SignInStatus(parent)
    , m_store(store)
    , m_clock(clock)
    , m_windows(windows ? std::move(windows)
                        : WindowList([] { return QGuiApplication::topLevelWindows(); }))
{
    // Restoring runs inside the constructor, so the first caller of shared() already sees the
    // signed-in state, and stateChanged fires before anyone can connect to it.
    loadSavedProfile();
}

AuthService::~AuthService() = default;

AuthService& AuthService::shared()
{
    // A function-local static, built on the first call with the process-wide store and clock and
    // destroyed after main returns.
    static AuthService instance(platform::UserDefaults::standard(), platform::Clock::system());
    return instance;
}

void AuthService::setState(AuthState state)
{
    m_state = std::move(state);
    emit stateChanged();
    // Both signals fire on every change; listeners that see this object only through SignInStatus
    // learn of it as well.
    emit signInStateChanged();
}

void AuthService::setLoading(bool loading)
{
    m_isLoading = loading;
    emit isLoadingChanged();
}

std::optional<QString> AuthService::signedInEmail() const
{
    // signedIn() is the only factory that makes this kind, and it always sets the profile, so the
    // dereference below holds.
    if (m_state.kind() != AuthState::Kind::signedIn) return std::nullopt;
    return m_state.profile()->email;
}

void AuthService::attach(CredentialSource& source)
{
    connect(&source, &CredentialSource::didCompleteWithAuthorization, this,
        &AuthService::handleAuthorization);
    connect(&source, &CredentialSource::didCompleteWithError, this, &AuthService::handleError);
}

void AuthService::loadSavedProfile()
{
    // A record that does not decode stays where it is (a copy is kept aside too), so the next
    // start reads it again.
    auto profile = m_store.loadData(kProfileKey, &UserProfile::decode);
    if (!profile) return;
    // Only lastActiveAt is refreshed; createdAt keeps its stored number. The profile is then saved
    // again, so the record on disk notes this start.
    profile->lastActiveAt = UserProfile::referenceSeconds(m_clock.now());
    setState(AuthState::signedIn(*profile));
    saveProfile(*profile);
    syncLater(*profile);
}

void AuthService::saveProfile(const UserProfile& profile)
{
    const auto bytes = profile.encode();
    // When a date is not finite, encode gives nothing, and the previously stored record is left
    // untouched.
    if (!bytes) return;
    m_store.setData(kProfileKey, *bytes);
}

void AuthService::syncUserToBackend(const UserProfile& profile)
{
    platform::logOut(QStringLiteral("[AuthService] User synced to backend: ") + profile.id);
}

// The profile is captured by copy, because the caller's reference may be gone when the queued call
// runs.
void AuthService::syncLater(const UserProfile& profile)
{
    // After the work that asked for it, once the event loop is free.
    QMetaObject::invokeMethod(
        this, [this, profile] { syncUserToBackend(profile); }, Qt::QueuedConnection);
}

void AuthService::handleAuthorization(const Authorization& authorization)
{
    // Any credential other than an Apple ID ends in an error state and no profile is made.
    const auto* credential = std::get_if<AppleIdCredential>(&authorization.credential);
    if (!credential) {
        setState(AuthState::error(QStringLiteral("Invalid credential type")));
        setLoading(false);
        return;
    }
    UserProfile profile;
    profile.id = credential->user;
    profile.email = credential->email.value_or(kPlaceholderEmail);
    QStringList parts;
    if (credential->fullName) {
        if (credential->fullName->givenName) parts.append(*credential->fullName->givenName);
        if (credential->fullName->familyName) parts.append(*credential->fullName->familyName);
    }
    profile.name = parts.join(QLatin1Char(' '));
    // Example: given name "Ann" with no family name gives "Ann"; a credential with no name parts
    // at all gives "Apple User".
    if (profile.name.isEmpty()) profile.name = QStringLiteral("Apple User");
    profile.provider = UserProfile::AuthProvider::apple;
    profile.createdAt = UserProfile::referenceSeconds(m_clock.now());
    // The clock is read twice, so the two stamps can differ by the time between the calls.
    profile.lastActiveAt = UserProfile::referenceSeconds(m_clock.now());

    setState(AuthState::signedIn(profile));
    saveProfile(profile);
    syncLater(profile);
    setLoading(false);
}

void AuthService::handleError(const AuthorizationError& error)
{
    setLoading(false);
    // A cancelled sheet returns to signed out with no message; any other code shows its
    // description as an error.
    if (error.code == AuthorizationError::kCanceled)
        setState(AuthState::signedOut());
    else
        setState(AuthState::error(error.localizedDescription));
}

QWindow* AuthService::presentationAnchor()
{
    const QList<QWindow*> windows = m_windows();
    if (!windows.isEmpty()) return windows.first();
    // The new window is owned by m_anchors and is never shown. Each call made while the
    // application has no windows adds another, and all of them are freed with the service.
    m_anchors.push_back(std::make_unique<QWindow>());
    return m_anchors.back().get();
}
