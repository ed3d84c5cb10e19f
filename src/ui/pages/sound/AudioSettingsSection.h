/*
 * Declares a settings card that holds a UserSettings object by reference, so that object must
 * outlive the card; the accessors hand out its switch and its two slider rows.
 */
#pragma once

#include "ui/pages/sound/SettingsCard.h"

class SettingSliderRow;
class SettingSwitch;
class UserSettings;

// "Audio Settings": the microphone volume switch and the recording length limits.
class AudioSettingsSection : public SettingsCard
{
    Q_OBJECT
public:
    explicit AudioSettingsSection(UserSettings& settings, QWidget* parent = nullptr);

    SettingSwitch* autoIncreaseSwitch() const { return m_autoIncrease; }
    SettingSliderRow* maximumRow() const { return m_maximum; }
    SettingSliderRow* minimumRow() const { return m_minimum; }

private:
    void refresh();

    UserSettings& m_settings;
    SettingSwitch* m_autoIncrease;
    SettingSliderRow* m_maximum;
    SettingSliderRow* m_minimum;
};
