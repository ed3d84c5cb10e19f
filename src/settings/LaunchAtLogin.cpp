/*
 * Stores the setting first and then applies it to the login item. If that fails, the setting is
 * rewritten from the item's actual state, changed reports that state, and failed follows with the
 * reason.
 */
#include "settings/LaunchAtLogin.h"

#include "platform/Log.h"
#include "platform/LoginItem.h"
#include "settings/UserSettings.h"

LaunchAtLogin::LaunchAtLogin(
    UserSettings& settings, platform::LoginItem& loginItem, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_loginItem(loginItem)
{ }

bool LaunchAtLogin::isRegistered() const
{
    return m_loginItem.isRegistered();
}

void LaunchAtLogin::setLaunchAtLogin(bool launch)
{
    m_settings.setLaunchAtLogin(launch);
    // No value means the login item now matches launch; otherwise the value holds the reason it
    // does not.
    const auto failure = m_loginItem.setRegistered(launch);
    if (failure) {
        platform::logOut(QStringLiteral("Failed to set launch at login: ") + *failure);
        // A setting that claims a login item the session does not have would never be
        // corrected.
        m_settings.setLaunchAtLogin(m_loginItem.isRegistered());
    }
    // Emitted on success and on failure alike, and before failed, so switches are reset before any
    // message about the failure is shown.
    emit changed(m_loginItem.isRegistered());
    if (failure) emit failed(*failure);
}
