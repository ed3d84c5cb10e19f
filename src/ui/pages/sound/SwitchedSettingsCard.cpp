/*
 * Adds to SettingsCard a leading switch and a container whose column holds the controls that
 * depend on it. Subclasses fill dependentColumn() and call showSwitchedOn to show the stored
 * state.
 */
#include "ui/pages/sound/SwitchedSettingsCard.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/pages/sound/SettingSwitch.h"

SwitchedSettingsCard::SwitchedSettingsCard(
    const QString& title, const QString& symbol, const QString& switchLabel, QWidget* parent)
    : SettingsCard(title, symbol, parent)
    , m_switch(new SettingSwitch(switchLabel, this))
    , m_dependent(new QWidget(this))
    , m_column(new QVBoxLayout(m_dependent))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    controls()->addWidget(m_switch);
    controls()->addWidget(m_dependent);
}

void SwitchedSettingsCard::showSwitchedOn(bool on)
{
    {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(on);
    }
    // Visibility changes only here, so after a user click the controls follow only once a subclass
    // calls this with the new state.
    m_dependent->setVisible(on);
}
