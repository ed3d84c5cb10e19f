#pragma once

#include "ui/kit/CardButton.h"

class StyledLabel;
class SymbolLabel;

// One choice of a list on a card: its symbol (blue when chosen), title and description, and a
// blue checkmark at the end when chosen. No background of its own; the whole row is the click.
//   auto* row = new OptionRow(QStringLiteral("power"), QStringLiteral("Toggle"),
//       QStringLiteral("Press hotkey to start/stop recording"), this);
//   row->setSelected(true);
class OptionRow : public CardButton
{
    Q_OBJECT
public:
    OptionRow(const QString& symbol, const QString& title, const QString& description,
        QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    SymbolLabel* symbolLabel() const { return m_symbol; }
    SymbolLabel* checkmark() const { return m_checkmark; }
    StyledLabel* titleLabel() const { return m_title; }
    StyledLabel* descriptionLabel() const { return m_description; }

private:
    SymbolLabel* m_symbol;
    StyledLabel* m_title;
    StyledLabel* m_description;
    SymbolLabel* m_checkmark;
    bool m_selected = false;
};
