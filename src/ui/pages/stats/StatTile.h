#pragma once

#include "ui/kit/CardFrame.h"

class StyledLabel;

// One figure of the chosen period: its symbol in the tile's colour, the value large and
// bold, the title small below.
class StatTile : public CardFrame
{
    Q_OBJECT
public:
    StatTile(
        const QString& title, const QString& icon, NamedColor colour, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const;
    QString title() const;

private:
    StyledLabel* m_value;
    StyledLabel* m_title;
};
