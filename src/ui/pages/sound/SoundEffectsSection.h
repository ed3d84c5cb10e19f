#pragma once

#include "ui/pages/sound/SwitchedSettingsCard.h"

class SettingSliderRow;
class SettingSwitch;
class UserSettings;

// "Sound Effects": the effects switch and, while it is on, their volume and the completion
// sound.
class SoundEffectsSection : public SwitchedSettingsCard
{
    Q_OBJECT
public:
    explicit SoundEffectsSection(UserSettings& settings, QWidget* parent = nullptr);

    SettingSwitch* effectsSwitch() const { return leadingSwitch(); }
    SettingSliderRow* volumeRow() const { return m_volume; }
    SettingSwitch* completionSwitch() const { return m_completion; }

private:
    void refresh();

    UserSettings& m_settings;
    SettingSliderRow* m_volume;
    SettingSwitch* m_completion;
};
