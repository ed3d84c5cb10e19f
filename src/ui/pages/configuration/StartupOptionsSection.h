#pragma once

#include "ui/pages/configuration/ConfigurationSection.h"

class LaunchAtLogin;
class QCheckBox;
class StyledLabel;
class UserSettings;

// "Startup": whether to start with the session and whether to show in the dock. The first
// switch shows and changes the login item (a refusal puts it back and says why under it); the
// second only stores its setting.
class StartupOptionsSection : public ConfigurationSection
{
    Q_OBJECT
public:
    StartupOptionsSection(
        UserSettings& settings, LaunchAtLogin& launchAtLogin, QWidget* parent = nullptr);

    QCheckBox* launchAtLoginToggle() const { return m_launch; }
    QCheckBox* showInDockToggle() const { return m_dock; }
    StyledLabel* launchFailure() const { return m_launchFailure; }

private:
    void refresh();

    UserSettings& m_settings;
    LaunchAtLogin& m_launchAtLogin;
    QCheckBox* m_launch;
    StyledLabel* m_launchFailure;
    QCheckBox* m_dock;
};
