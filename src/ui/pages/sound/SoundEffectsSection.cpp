#include "ui/pages/sound/SoundEffectsSection.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/UserSettings.h"
#include "ui/kit/Divider.h"
#include "ui/pages/sound/SettingSliderRow.h"
#include "ui/pages/sound/SettingSwitch.h"
#include "ui/pages/sound/SoundValueText.h"

SoundEffectsSection::SoundEffectsSection(UserSettings& settings, QWidget* parent)
    : SettingsCard(QStringLiteral("Sound Effects"), QStringLiteral("speaker.wave.2"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("soundEffectsSection"));
    m_switch = new SettingSwitch(QStringLiteral("Enable sound effects"), this);
    m_switch->setObjectName(QStringLiteral("enableSoundEffects"));
    connect(m_switch, &SettingSwitch::toggled, this,
        [this](bool on) { m_settings.setEnableSoundEffects(on); });

    m_dependent = new QWidget(this);
    m_dependent->setObjectName(QStringLiteral("soundEffectsControls"));
    auto* dependent = new QVBoxLayout(m_dependent);
    dependent->setContentsMargins(0, 0, 0, 0);
    dependent->setSpacing(16);
    m_volume = new SettingSliderRow(
        QStringLiteral("Volume"), { 0, 1, 0 }, soundtext::percent,
        [this](double value) { m_settings.setSoundEffectsVolume(value); }, m_dependent);
    m_volume->setObjectName(QStringLiteral("soundEffectsVolume"));
    m_completion = new SettingSwitch(QStringLiteral("Play sound after transcription"), m_dependent);
    m_completion->setObjectName(QStringLiteral("playCompletionSound"));
    connect(m_completion, &SettingSwitch::toggled, this,
        [this](bool on) { m_settings.setPlayCompletionSound(on); });
    dependent->addWidget(new Divider(m_dependent));
    dependent->addWidget(m_volume);
    dependent->addWidget(new Divider(m_dependent));
    dependent->addWidget(m_completion);

    controls()->addWidget(m_switch);
    controls()->addWidget(m_dependent);

    refresh();
    connect(
        &m_settings, &UserSettings::enableSoundEffectsChanged, this, &SoundEffectsSection::refresh);
    connect(
        &m_settings, &UserSettings::soundEffectsVolumeChanged, this, &SoundEffectsSection::refresh);
    connect(&m_settings, &UserSettings::playCompletionSoundChanged, this,
        &SoundEffectsSection::refresh);
}

void SoundEffectsSection::refresh()
{
    {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_settings.enableSoundEffects());
    }
    {
        const QSignalBlocker blocker(m_completion);
        m_completion->setChecked(m_settings.playCompletionSound());
    }
    m_dependent->setVisible(m_settings.enableSoundEffects());
    m_volume->showValue(m_settings.soundEffectsVolume());
}
