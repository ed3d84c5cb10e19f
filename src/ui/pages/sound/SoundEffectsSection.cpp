/*
 * Ties the Sound Effects card to UserSettings in both directions. The effects switch, the volume
 * slider and the completion switch each call their own setter when the user changes them. Every
 * change notice from those three settings calls refresh, which shows all three stored values with
 * signals blocked, so showing a value never triggers a write.
 */
#include "ui/pages/sound/SoundEffectsSection.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/UserSettings.h"
#include "ui/kit/Divider.h"
#include "ui/pages/sound/SettingSliderRow.h"
#include "ui/pages/sound/SettingSwitch.h"
#include "ui/pages/sound/SoundValueText.h"

SoundEffectsSection::SoundEffectsSection(UserSettings& settings, QWidget* parent)
    : SwitchedSettingsCard(QStringLiteral("Sound Effects"), QStringLiteral("speaker.wave.2"),
        QStringLiteral("Enable sound effects"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("soundEffectsSection"));
    leadingSwitch()->setObjectName(QStringLiteral("enableSoundEffects"));
    connect(leadingSwitch(), &SettingSwitch::toggled, this,
        [this](bool on) { m_settings.setEnableSoundEffects(on); });

    QWidget* dependent = dependentControls();
    dependent->setObjectName(QStringLiteral("soundEffectsControls"));
    // A step of 0 makes the volume continuous: 1000 positions from 0 to 1, shown as a whole
    // percent.
    m_volume = new SettingSliderRow(
        QStringLiteral("Volume"), { 0, 1, 0 }, soundtext::percent,
        [this](double value) { m_settings.setSoundEffectsVolume(value); }, dependent);
    m_volume->setObjectName(QStringLiteral("soundEffectsVolume"));
    // The completion switch sits among the dependent controls, so it is hidden while effects are
    // off, but its stored value is kept.
    m_completion = new SettingSwitch(QStringLiteral("Play sound after transcription"), dependent);
    m_completion->setObjectName(QStringLiteral("playCompletionSound"));
    connect(m_completion, &SettingSwitch::toggled, this,
        [this](bool on) { m_settings.setPlayCompletionSound(on); });
    QVBoxLayout* column = dependentColumn();
    column->addWidget(new Divider(dependent));
    column->addWidget(m_volume);
    column->addWidget(new Divider(dependent));
    column->addWidget(m_completion);

    // The first refresh runs before the connections, so the card opens showing the stored values.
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
    showSwitchedOn(m_settings.enableSoundEffects());
    {
        // Without the blocker, showing the stored value would call setPlayCompletionSound again
        // from inside a settings notice.
        const QSignalBlocker blocker(m_completion);
        m_completion->setChecked(m_settings.playCompletionSound());
    }
    m_volume->showValue(m_settings.soundEffectsVolume());
}
