#pragma once

#include <optional>

#include <QAbstractButton>

#include "ui/kit/Theme.h"

class QBoxLayout;

// A clickable card: its content laid out in body(), drawn on a rounded rectangle, optionally
// outlined; a click anywhere on it is the button's click (the content takes no mouse events).
//   auto* card = new CardButton(Qt::Vertical, this);
//   card->body()->addWidget(new StyledLabel(...));
//   card->setOutline(NamedColor::blue, 2);
class CardButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CardButton(Qt::Orientation orientation, QWidget* parent = nullptr);

    QBoxLayout* body() const { return m_body; }
    void setRadius(double radius);
    // None leaves the card unfilled.
    void setFill(std::optional<NamedColor> colour, double opacity = 1.0);
    // A clear outline (none) still takes its width, so selecting a card moves nothing.
    void setOutline(std::optional<NamedColor> colour, double width);
    std::optional<NamedColor> outline() const { return m_outline; }
    double outlineWidth() const { return m_outlineWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    QBoxLayout* m_body;
    double m_radius = 10;
    std::optional<NamedColor> m_fill = NamedColor::controlBackground;
    double m_fillOpacity = 1.0;
    std::optional<NamedColor> m_outline;
    double m_outlineWidth = 0;
};
