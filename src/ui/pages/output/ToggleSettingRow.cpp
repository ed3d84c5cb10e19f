/*
 * A row widget that puts a title and subtitle on the left and a ToggleSwitch at the trailing edge,
 * and re-emits the switch's toggled signal as its own. setOn changes the switch silently, so an
 * owner can mirror a stored value without causing a write.
 */
#include "ui/pages/output/ToggleSettingRow.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/ToggleSwitch.h"

ToggleSettingRow::ToggleSettingRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_toggle(new ToggleSwitch(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledLabel(title, TextStyle::subheadline, NamedColor::primary, this));
    texts->addWidget(new StyledLabel(subtitle, TextStyle::caption, NamedColor::secondary, this));
    row->addLayout(texts);
    row->addStretch(1);
    // The switch has no visible label of its own, so it takes the row's title as its accessible
    // name.
    m_toggle->setAccessibleName(title);
    row->addWidget(m_toggle);
    connect(m_toggle, &ToggleSwitch::toggled, this, &ToggleSettingRow::toggled);
}

void ToggleSettingRow::setOn(bool on)
{
    // Blocks toggled for this scope only, so the row's own toggled signal is not emitted either.
    const QSignalBlocker blocker(m_toggle);
    m_toggle->setChecked(on);
    m_toggle->update();
}

bool ToggleSettingRow::isOn() const
{
    return m_toggle->isChecked();
}
