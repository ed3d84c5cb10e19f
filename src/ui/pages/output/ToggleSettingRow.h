#pragma once

#include <QWidget>

class ToggleSwitch;

// An option with a title, a subtitle below it and a switch at the trailing edge.
class ToggleSettingRow : public QWidget
{
    Q_OBJECT
public:
    ToggleSettingRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return m_toggle; }
    // Shows the value without announcing it.
    void setOn(bool on);
    bool isOn() const;

signals:
    void toggled(bool on);

private:
    ToggleSwitch* m_toggle;
};
