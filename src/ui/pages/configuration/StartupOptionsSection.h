#pragma once

#include "ui/pages/configuration/ConfigurationSection.h"

class QCheckBox;
class UserSettings;

// "Startup": whether to start with the session and whether to show in the dock. Each switch
// only stores its setting.
class StartupOptionsSection : public ConfigurationSection
{
    Q_OBJECT
public:
    explicit StartupOptionsSection(UserSettings& settings, QWidget* parent = nullptr);

    QCheckBox* launchAtLoginToggle() const { return m_launch; }
    QCheckBox* showInDockToggle() const { return m_dock; }

private:
    void refresh();

    UserSettings& m_settings;
    QCheckBox* m_launch;
    QCheckBox* m_dock;
};
