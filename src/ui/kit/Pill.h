#pragma once

#include <optional>

#include <QWidget>

#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

class QHBoxLayout;
class StyledLabel;
class SymbolLabel;

// A short tinted label on a rounded background: text (and an optional leading symbol) in a
// named colour on the same colour at 10 % opacity. "Default", "Multi", the "Ready" badge of
// the model footer, the toolbar's model status.
//   auto* tag = new Pill(QStringLiteral("Default"), NamedColor::blue, this);
//   tag->setTextStyle(TextStyle::caption2);
//   auto* ready = new Pill(QStringLiteral("Ready"), NamedColor::secondary, this);
//   ready->setSymbol(QStringLiteral("checkmark.circle.fill"), 10);
//   ready->setRadius(6);   // default: a capsule (half the height)
class Pill : public QWidget
{
    Q_OBJECT
public:
    Pill(const QString& text, NamedColor colour, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // A symbol before the text, sized like text of `points` (see TextStyle.h).
    void setSymbol(const QString& name, double points = 10);
    void setColor(NamedColor colour);
    void setTextStyle(TextStyle style);
    void setWeight(QFont::Weight weight);
    // The background's opacity of the colour; 0 leaves the background empty.
    void setFillOpacity(double opacity);
    // The background's colour when it is not the text's.
    void setFillColor(NamedColor colour);
    // Corner radius; a negative radius (the default) rounds the ends fully.
    void setRadius(double radius);
    void setPadding(int horizontal, int vertical);
    StyledLabel* label() const { return m_label; }
    SymbolLabel* symbolLabel() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
    SymbolLabel* m_symbol = nullptr;
    StyledLabel* m_label;
    NamedColor m_colour;
    std::optional<NamedColor> m_fillColour;
    double m_fillOpacity = 0.1;
    double m_radius = -1;
};
