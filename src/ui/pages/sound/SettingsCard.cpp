/*
 * Stacks a section header over a rounded CardFrame and exposes the frame's body layout as
 * controls(), so subclasses and callers put their widgets straight into the panel.
 */
#include "ui/pages/sound/SettingsCard.h"

#include <QVBoxLayout>

#include "ui/kit/CardFrame.h"
#include "ui/kit/SectionHeader.h"

SettingsCard::SettingsCard(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new SectionHeader(title, symbol, this));
    auto* panel = new CardFrame(this);
    panel->setRadius(10);
    m_controls = panel->body();
    m_controls->setContentsMargins(16, 16, 16, 16);
    m_controls->setSpacing(16);
    column->addWidget(panel);
}
