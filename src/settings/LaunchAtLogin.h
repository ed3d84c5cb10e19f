#pragma once

#include <QObject>
#include <QString>

class UserSettings;

namespace platform {
class LoginItem;
}

// The one path of "Launch at Login", whichever window's switch is used: it stores the setting
// and writes or removes the login item. What the switches show is the login item itself; a
// change the system refuses puts the setting back to what the item is and says why.
class LaunchAtLogin : public QObject
{
    Q_OBJECT
public:
    LaunchAtLogin(
        UserSettings& settings, platform::LoginItem& loginItem, QObject* parent = nullptr);

    bool isRegistered() const;
    void setLaunchAtLogin(bool launch);

signals:
    // After every attempt, with what the login item now is.
    void changed(bool registered);
    // The login item could not be changed.
    void failed(const QString& reason);

private:
    UserSettings& m_settings;
    platform::LoginItem& m_loginItem;
};
