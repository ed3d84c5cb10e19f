#pragma once

#include "ui/pages/sound/SettingsCard.h"

class SettingSliderRow;
class SettingSwitch;
class UserSettings;

// "Silence Detection": the auto-stop switch and, while it is on, its threshold and duration.
class SilenceDetectionSection : public SettingsCard
{
    Q_OBJECT
public:
    explicit SilenceDetectionSection(UserSettings& settings, QWidget* parent = nullptr);

    SettingSwitch* detectionSwitch() const { return m_switch; }
    SettingSliderRow* thresholdRow() const { return m_threshold; }
    SettingSliderRow* durationRow() const { return m_duration; }
    // The controls shown only while the switch is on.
    QWidget* dependentControls() const { return m_dependent; }

private:
    void refresh();

    UserSettings& m_settings;
    SettingSwitch* m_switch;
    QWidget* m_dependent;
    SettingSliderRow* m_threshold;
    SettingSliderRow* m_duration;
};
