#pragma once

#include "ui/pages/sound/SettingsCard.h"

class QVBoxLayout;
class SettingSwitch;

// A settings card led by a switch; the controls under it show only while the switch is on.
// Hiding them keeps their values: they apply again once the switch is back on.
class SwitchedSettingsCard : public SettingsCard
{
    Q_OBJECT
public:
    SwitchedSettingsCard(const QString& title, const QString& symbol, const QString& switchLabel,
        QWidget* parent = nullptr);

    // The controls shown only while the switch is on.
    QWidget* dependentControls() const { return m_dependent; }

protected:
    SettingSwitch* leadingSwitch() const { return m_switch; }
    // The dependent controls' column, 16 apart.
    QVBoxLayout* dependentColumn() const { return m_column; }
    // Shows the stored state without announcing it as the user's change.
    void showSwitchedOn(bool on);

private:
    SettingSwitch* m_switch;
    QWidget* m_dependent;
    QVBoxLayout* m_column;
};
