/*
 * Binds three controls to UserSettings both ways. Each control's change calls one setter. Each of
 * the three settings' change signals runs refresh, which reads all three values back into the
 * controls.
 */
#include "ui/pages/sound/AudioSettingsSection.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/UserSettings.h"
#include "ui/kit/Divider.h"
#include "ui/pages/sound/SettingSliderRow.h"
#include "ui/pages/sound/SettingSwitch.h"
#include "ui/pages/sound/SoundValueText.h"

AudioSettingsSection::AudioSettingsSection(UserSettings& settings, QWidget* parent)
    : SettingsCard(QStringLiteral("Audio Settings"), QStringLiteral("slider.horizontal.3"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("audioSettingsSection"));
    m_autoIncrease = new SettingSwitch(QStringLiteral("Auto-increase microphone volume"), this);
    m_autoIncrease->setObjectName(QStringLiteral("autoIncreaseMicVolume"));
    connect(m_autoIncrease, &SettingSwitch::toggled, this,
        [this](bool on) { m_settings.setAutoIncreaseMicVolume(on); });
    m_maximum = new SettingSliderRow(
        QStringLiteral("Maximum Recording Duration"), { 30, 600, 30 }, soundtext::wholeSeconds,
        [this](double value) { m_settings.setMaxRecordingDuration(value); }, this);
    m_maximum->setObjectName(QStringLiteral("maxRecordingDuration"));
    m_minimum = new SettingSliderRow(
        QStringLiteral("Minimum Recording Duration"), { 0.1, 2.0, 0.1 },
        soundtext::oneDecimalSeconds,
        [this](double value) { m_settings.setMinRecordingDuration(value); }, this);
    m_minimum->setObjectName(QStringLiteral("minRecordingDuration"));

    // Dividers sit between the three controls, not after the last.
    controls()->addWidget(m_autoIncrease);
    controls()->addWidget(new Divider(this));
    controls()->addWidget(m_maximum);
    controls()->addWidget(new Divider(this));
    controls()->addWidget(m_minimum);

    // Filled once before the connections, so the controls start at the stored values; after that,
    // any of the three signals refreshes all three controls.
    refresh();
    connect(&m_settings, &UserSettings::autoIncreaseMicVolumeChanged, this,
        &AudioSettingsSection::refresh);
    connect(&m_settings, &UserSettings::maxRecordingDurationChanged, this,
        &AudioSettingsSection::refresh);
    connect(&m_settings, &UserSettings::minRecordingDurationChanged, this,
        &AudioSettingsSection::refresh);
}

void AudioSettingsSection::refresh()
{
    {
        // Blocked so setChecked does not emit toggled and write the same value back to the
        // settings from inside their own change signal; the blocker's scope ends before the
        // sliders.
        const QSignalBlocker blocker(m_autoIncrease);
        m_autoIncrease->setChecked(m_settings.autoIncreaseMicVolume());
    }
    m_maximum->showValue(m_settings.maxRecordingDuration());
    m_minimum->showValue(m_settings.minRecordingDuration());
}
