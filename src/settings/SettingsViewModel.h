#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include <QCoroTask>

#include "settings/SettingsEnums.h"

class LaunchAtLogin;
class UserSettings;

namespace platform {
class AccessibilityQuery;
class Clock;
} // namespace platform

// What the settings window does beyond storing a value: the login item, the model load, the
// Accessibility trust and the reset of everything. The services it reaches live in other
// layers, so they come in as plain calls.
class SettingsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY
            hasAccessibilityPermissionChanged)
    Q_PROPERTY(bool hasMicrophonePermission READ hasMicrophonePermission NOTIFY
            hasMicrophonePermissionChanged)
    Q_PROPERTY(QString modelLoadError READ modelLoadError NOTIFY modelLoadErrorChanged)
public:
    struct Services
    {
        UserSettings& settings;
        platform::AccessibilityQuery& accessibility;
        LaunchAtLogin& launchAtLogin;
        platform::Clock& clock;
        // The speech service's one load path; answers the error's description on failure (a
        // cancelled load answers none).
        std::function<QCoro::Task<std::optional<QString>>(WhisperModelVariant)> loadModel;
        std::function<bool(WhisperModelVariant)> isModelDownloaded;
        // Clears the three stored shortcuts and stores their defaults.
        std::function<void()> resetShortcuts;
        // Read off the main thread by the callee.
        std::function<QCoro::Task<bool>()> isMicrophoneAuthorized;
    };

    explicit SettingsViewModel(Services services, QObject* parent = nullptr);

    UserSettings& settings() const { return m_services.settings; }
    bool hasAccessibilityPermission() const { return m_hasAccessibilityPermission; }
    bool hasMicrophonePermission() const { return m_hasMicrophonePermission; }
    // Why the model change made here failed; empty while it runs and after a success.
    QString modelLoadError() const { return m_modelLoadError; }
    bool isModelDownloaded(WhisperModelVariant variant) const;
    // What "Launch at Login" shows: the login item itself, which a failed change leaves as
    // it was.
    bool isLaunchAtLoginRegistered() const;
    LaunchAtLogin& launchAtLogin() const { return m_services.launchAtLogin; }

    void checkPermissions();
    void setLaunchAtLogin(bool launch);
    QCoro::Task<> loadSelectedModel();
    QCoro::Task<> requestAccessibilityPermission();
    void resetAllSettings();

signals:
    void hasAccessibilityPermissionChanged(bool value);
    void hasMicrophonePermissionChanged(bool value);
    void modelLoadErrorChanged();

private:
    QCoro::Task<> readMicrophonePermission();
    void setHasAccessibilityPermission(bool value);
    void setModelLoadError(const QString& error);

    Services m_services;
    bool m_hasAccessibilityPermission = false;
    bool m_hasMicrophonePermission = false;
    QString m_modelLoadError;
};
