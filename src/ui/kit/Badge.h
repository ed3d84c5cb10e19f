#pragma once

#include <QWidget>

#include "ui/kit/Theme.h"

class StyledLabel;

// A status badge: a dot (8 × 8) and a caption, both in the badge's colour, 4 apart.
// "Healthy" in green, "2 issues" in red. (A tinted label on a background is a Pill.)
//   auto* status = new Badge(QStringLiteral("Healthy"), NamedColor::green, this);
//   status->setStatus(QStringLiteral("1 issues"), NamedColor::red);
class Badge : public QWidget
{
    Q_OBJECT
public:
    Badge(const QString& text, NamedColor colour, QWidget* parent = nullptr);

    QString text() const;
    NamedColor color() const { return m_colour; }
    void setStatus(const QString& text, NamedColor colour);
    StyledLabel* label() const { return m_label; }

private:
    class Dot;
    Dot* m_dot;
    StyledLabel* m_label;
    NamedColor m_colour;
};
