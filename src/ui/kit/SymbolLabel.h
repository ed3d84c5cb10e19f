#pragma once

#include <optional>

#include <QLabel>

#include "ui/kit/Theme.h"

// One symbol (see Symbols.h) in a named colour, sized like text of `points` on the text
// style scale (TextStyle.h), following the palette.
//   auto* icon = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 10, NamedColor::green);
//   icon->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));   // later changes
class SymbolLabel : public QLabel
{
    Q_OBJECT
public:
    SymbolLabel(const QString& name, double points, NamedColor colour = NamedColor::primary,
        QWidget* parent = nullptr);

    QString symbolName() const { return m_name; }
    void setSymbol(const QString& name);
    NamedColor color() const { return m_colour; }
    void setColor(NamedColor colour);
    void setOpacity(double opacity);
    // Draws exactly `pixels` wide and high instead of following a text size.
    void setPixelSize(int pixels);
    // The colour the symbol is drawn in now.
    QColor resolvedColor() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    QString m_name;
    int m_pixels;
    NamedColor m_colour;
    double m_opacity = 1.0;
};
