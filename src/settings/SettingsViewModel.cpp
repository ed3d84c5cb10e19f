/*
 * Exposes permission state and a model-load error to the settings window, each behind a notifier
 * that fires only on change, and passes login-item, model-load and reset requests to the injected
 * services. The permission reads and the model load run as coroutines that hold a QPointer across
 * each await and stop if the view model was destroyed meanwhile.
 */
#include "settings/SettingsViewModel.h"

#include <chrono>

#include <QPointer>

#include "platform/AccessibilityQuery.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "settings/LaunchAtLogin.h"
#include "settings/UserSettings.h"

using namespace std::chrono_literals;

SettingsViewModel::SettingsViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Reading at once means both permission properties hold system values from construction on.
    checkPermissions();
}

bool SettingsViewModel::isModelDownloaded(WhisperModelVariant variant) const
{
    // An unset callback counts as not downloaded, so an empty std::function is never called.
    return m_services.isModelDownloaded && m_services.isModelDownloaded(variant);
}

bool SettingsViewModel::isLaunchAtLoginRegistered() const
{
    return m_services.launchAtLogin.isRegistered();
}

void SettingsViewModel::checkPermissions()
{
    setHasAccessibilityPermission(m_services.accessibility.isTrusted(false));
    // Starts the coroutine with this as context and an empty continuation, so checkPermissions
    // returns before the microphone answer arrives.
    QCoro::connect(readMicrophonePermission(), this, [] {});
}

QCoro::Task<> SettingsViewModel::readMicrophonePermission()
{
    if (!m_services.isMicrophoneAuthorized) co_return;
    QPointer<SettingsViewModel> self(this);
    const bool authorized = co_await m_services.isMicrophoneAuthorized();
    if (!self || authorized == m_hasMicrophonePermission) co_return;
    m_hasMicrophonePermission = authorized;
    emit hasMicrophonePermissionChanged(authorized);
}

void SettingsViewModel::setLaunchAtLogin(bool launch)
{
    m_services.launchAtLogin.setLaunchAtLogin(launch);
}

QCoro::Task<> SettingsViewModel::loadSelectedModel()
{
    if (!m_services.loadModel) co_return;
    // Clearing first drops a stale failure from an earlier load as soon as a new one starts.
    setModelLoadError(QString());
    QPointer<SettingsViewModel> self(this);
    const auto failure = co_await m_services.loadModel(m_services.settings.selectedModel());
    if (!self) co_return;
    // The description says what failed already ("Failed to load model: ...").
    if (failure) platform::logOut(*failure);
    setModelLoadError(failure.value_or(QString()));
}

void SettingsViewModel::setModelLoadError(const QString& error)
{
    if (error == m_modelLoadError) return;
    m_modelLoadError = error;
    emit modelLoadErrorChanged();
}

QCoro::Task<> SettingsViewModel::requestAccessibilityPermission()
{
    // The result of this first call is ignored; the value is read again after a one-second wait.
    m_services.accessibility.isTrusted(true);
    QPointer<SettingsViewModel> self(this);
    co_await m_services.clock.sleep(1s);
    if (!self) co_return;
    setHasAccessibilityPermission(m_services.accessibility.isTrusted(false));
}

void SettingsViewModel::resetAllSettings()
{
    m_services.settings.resetToDefaults();
    if (m_services.resetShortcuts) m_services.resetShortcuts();
}

void SettingsViewModel::setHasAccessibilityPermission(bool value)
{
    if (value == m_hasAccessibilityPermission) return;
    m_hasAccessibilityPermission = value;
    emit hasAccessibilityPermissionChanged(value);
}
