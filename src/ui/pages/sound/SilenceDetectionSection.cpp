#include "ui/pages/sound/SilenceDetectionSection.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/UserSettings.h"
#include "ui/kit/Divider.h"
#include "ui/pages/sound/SettingSliderRow.h"
#include "ui/pages/sound/SettingSwitch.h"
#include "ui/pages/sound/SoundValueText.h"

SilenceDetectionSection::SilenceDetectionSection(UserSettings& settings, QWidget* parent)
    : SettingsCard(QStringLiteral("Silence Detection"), QStringLiteral("waveform.slash"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("silenceDetectionSection"));
    m_switch = new SettingSwitch(QStringLiteral("Auto-stop on silence"), this);
    m_switch->setObjectName(QStringLiteral("silenceDetection"));
    connect(m_switch, &SettingSwitch::toggled, this,
        [this](bool on) { m_settings.setSilenceDetection(on); });

    m_dependent = new QWidget(this);
    m_dependent->setObjectName(QStringLiteral("silenceControls"));
    auto* dependent = new QVBoxLayout(m_dependent);
    dependent->setContentsMargins(0, 0, 0, 0);
    dependent->setSpacing(16);
    m_threshold = new SettingSliderRow(
        QStringLiteral("Silence Threshold"), { -60, -20, 5 }, soundtext::wholeDecibels,
        [this](double value) { m_settings.setSilenceThreshold(value); }, m_dependent);
    m_threshold->setObjectName(QStringLiteral("silenceThreshold"));
    m_threshold->setCaption(QStringLiteral("Lower values detect quieter sounds as speech"));
    m_duration = new SettingSliderRow(
        QStringLiteral("Silence Duration"), { 0.5, 5.0, 0.5 }, soundtext::oneDecimalSeconds,
        [this](double value) { m_settings.setSilenceDuration(value); }, m_dependent);
    m_duration->setObjectName(QStringLiteral("silenceDuration"));
    m_duration->setCaption(QStringLiteral("Stop recording after this duration of silence"));
    dependent->addWidget(new Divider(m_dependent));
    dependent->addWidget(m_threshold);
    dependent->addWidget(new Divider(m_dependent));
    dependent->addWidget(m_duration);

    controls()->addWidget(m_switch);
    controls()->addWidget(m_dependent);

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
    {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_settings.silenceDetection());
    }
    // Hiding the rows keeps their values: they apply again once the switch is back on.
    m_dependent->setVisible(m_settings.silenceDetection());
    m_threshold->showValue(m_settings.silenceThreshold());
    m_duration->showValue(m_settings.silenceDuration());
}
