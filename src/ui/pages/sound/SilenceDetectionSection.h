#pragma once

#include "ui/pages/sound/SwitchedSettingsCard.h"

class SettingSliderRow;
class SettingSwitch;
class UserSettings;

// "Silence Detection": the auto-stop switch and, while it is on, its threshold and duration.
class SilenceDetectionSection : public SwitchedSettingsCard
{
    Q_OBJECT
public:
    explicit SilenceDetectionSection(UserSettings& settings, QWidget* parent = nullptr);

    SettingSwitch* detectionSwitch() const { return leadingSwitch(); }
    SettingSliderRow* thresholdRow() const { return m_threshold; }
    SettingSliderRow* durationRow() const { return m_duration; }

private:
    void refresh();

    UserSettings& m_settings;
    SettingSliderRow* m_threshold;
    SettingSliderRow* m_duration;
};
