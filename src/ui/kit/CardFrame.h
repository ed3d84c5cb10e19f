#pragma once

#include <optional>

#include <QFrame>

#include "ui/kit/Theme.h"

class QVBoxLayout;
class StyledLabel;

// The common card: a rounded panel (radius 12) on the control background colour holding a
// column, 12 apart and 20 inset, optionally headed by its title in the headline style. The
// fill follows the palette, so cards stay distinct from the page in a dark theme too.
//   auto* card = new CardFrame(QStringLiteral("Quick Actions"), this);
//   card->body()->addLayout(buttonRow);
//   auto* plain = new CardFrame(this);  plain->body()->setContentsMargins(16, 16, 16, 16);
class CardFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CardFrame(QWidget* parent = nullptr);
    CardFrame(const QString& title, QWidget* parent = nullptr);

    // The card's column; the title, when given, is its first item.
    QVBoxLayout* body() const { return m_body; }
    StyledLabel* titleLabel() const { return m_title; }

    // A card introducing a page, 16 inset: a symbol (22) and a headline on one line, the
    // explanation wrapped under them. The page adds what else it shows to body().
    static CardFrame* intro(const QString& symbol, NamedColor symbolColour, const QString& headline,
        const QString& text, QWidget* parent);

    void setRadius(double radius);
    void setFill(NamedColor colour, double opacity = 1.0);
    // A line around the card; none by default.
    void setOutline(NamedColor colour, double opacity = 1.0, double width = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body;
    StyledLabel* m_title = nullptr;
    double m_radius = 12;
    NamedColor m_fill = NamedColor::controlBackground;
    double m_fillOpacity = 1.0;
    std::optional<NamedColor> m_outline;
    double m_outlineOpacity = 1.0;
    double m_outlineWidth = 1.0;
};
