#pragma once

#include "ui/kit/CardFrame.h"

class StyledLabel;
class SymbolLabel;

// One figure of the dashboard: its symbol at the leading edge, the value large and bold, the
// title and, when there is one, the change line in green.
class MetricCard : public CardFrame
{
    Q_OBJECT
public:
    MetricCard(const QString& title, const QString& value, const QString& change,
        const QString& icon, NamedColor color, QWidget* parent = nullptr);

    QString title() const;
    QString value() const;
    QString change() const;
    SymbolLabel* iconLabel() const { return m_icon; }
    void setValue(const QString& value);
    void setChange(const QString& change);

private:
    SymbolLabel* m_icon;
    StyledLabel* m_value;
    StyledLabel* m_title;
    StyledLabel* m_change;
};
