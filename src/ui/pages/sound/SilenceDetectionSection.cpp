/*
 * Ties the Silence Detection card to UserSettings in both directions. User actions (the switch or
 * either slider) call the matching setter. Every change notice from the three settings calls
 * refresh, which shows all three stored values through showSwitchedOn and showValue. Both of those
 * block signals, so refreshing never writes a setting again.
 */
#include "ui/pages/sound/SilenceDetectionSection.h"

#include <QVBoxLayout>

#include "settings/UserSettings.h"
#include "ui/kit/Divider.h"
#include "ui/pages/sound/SettingSliderRow.h"
#include "ui/pages/sound/SettingSwitch.h"
#include "ui/pages/sound/SoundValueText.h"

SilenceDetectionSection::SilenceDetectionSection(UserSettings& settings, QWidget* parent)
    : SwitchedSettingsCard(QStringLiteral("Silence Detection"), QStringLiteral("waveform.slash"),
        QStringLiteral("Auto-stop on silence"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("silenceDetectionSection"));
    leadingSwitch()->setObjectName(QStringLiteral("silenceDetection"));
    connect(leadingSwitch(), &SettingSwitch::toggled, this,
        [this](bool on) { m_settings.setSilenceDetection(on); });

    QWidget* dependent = dependentControls();
    dependent->setObjectName(QStringLiteral("silenceControls"));
    // The threshold runs from -60 to -20 dB in steps of 5, which gives 8 positions, and is shown
    // as whole decibels.
    m_threshold = new SettingSliderRow(
        QStringLiteral("Silence Threshold"), { -60, -20, 5 }, soundtext::wholeDecibels,
        [this](double value) { m_settings.setSilenceThreshold(value); }, dependent);
    m_threshold->setObjectName(QStringLiteral("silenceThreshold"));
    m_threshold->setCaption(QStringLiteral("Lower values detect quieter sounds as speech"));
    // The duration runs from 0.5 to 5 seconds in half-seconds, which gives 9 positions, and is
    // shown with one decimal.
    m_duration = new SettingSliderRow(
        QStringLiteral("Silence Duration"), { 0.5, 5.0, 0.5 }, soundtext::oneDecimalSeconds,
        [this](double value) { m_settings.setSilenceDuration(value); }, dependent);
    m_duration->setObjectName(QStringLiteral("silenceDuration"));
    m_duration->setCaption(QStringLiteral("Stop recording after this duration of silence"));
    // The dividers live in the dependent widget, so they hide together with the sliders when
    // detection is off.
    QVBoxLayout* column = dependentColumn();
    column->addWidget(new Divider(dependent));
    column->addWidget(m_threshold);
    column->addWidget(new Divider(dependent));
    column->addWidget(m_duration);

    // The first refresh runs before the connections, so the card opens showing the stored values.
    refresh();
    connect(&m_settings, &UserSettings::silenceDetectionChanged, this,
        &SilenceDetectionSection::refresh);
    connect(&m_settings, &UserSettings::silenceThresholdChanged, this,
        &SilenceDetectionSection::refresh);
    connect(&m_settings, &UserSettings::silenceDurationChanged, this,
        &SilenceDetectionSection::refresh);
}

void SilenceDetectionSection::refresh()
{
    showSwitchedOn(m_settings.silenceDetection());
    m_threshold->showValue(m_settings.silenceThreshold());
    m_duration->showValue(m_settings.silenceDuration());
}
