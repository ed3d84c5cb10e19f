#pragma once

#include "ui/pages/sound/SettingsCard.h"

class SettingSliderRow;
class SettingSwitch;
class UserSettings;

// "Sound Effects": the effects switch and, while it is on, their volume and the completion
// sound.
class SoundEffectsSection : public SettingsCard
{
    Q_OBJECT
public:
    explicit SoundEffectsSection(UserSettings& settings, QWidget* parent = nullptr);

    SettingSwitch* effectsSwitch() const { return m_switch; }
    SettingSliderRow* volumeRow() const { return m_volume; }
    SettingSwitch* completionSwitch() const { return m_completion; }
    QWidget* dependentControls() const { return m_dependent; }

private:
    void refresh();

    UserSettings& m_settings;
    SettingSwitch* m_switch;
    QWidget* m_dependent;
    SettingSliderRow* m_volume;
    SettingSwitch* m_completion;
};
