/*
 * Paints a clickable card as a rounded rectangle around a box layout, with an optional fill, an
 * optional outline and a focus ring, and takes its size from that layout's hints. The setters
 * store a value and schedule a repaint, and paintEvent reads all of them on each paint. Every
 * widget added as a child is made transparent to the mouse, so a press anywhere on the card lands
 * on the button itself.
 */
#include "ui/kit/CardButton.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

CardButton::CardButton(Qt::Orientation orientation, QWidget* parent)
    : QAbstractButton(parent)
    , m_body(new QBoxLayout(
          orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this))
{
    // Content sits 12 in from each edge, inside the rounded shape.
    m_body->setContentsMargins(12, 12, 12, 12);
    // A button's roles would make its labels draw in the button text colour, not their own.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setCursor(Qt::PointingHandCursor);
    // The card takes the width it is offered but grows no taller than its layout's hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void CardButton::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void CardButton::setFill(std::optional<NamedColor> colour, double opacity)
{
    m_fill = colour;
    m_fillOpacity = opacity;
    update();
}

void CardButton::setOutline(std::optional<NamedColor> colour, double width)
{
    m_outline = colour;
    m_outlineWidth = width;
    update();
}

QSize CardButton::sizeHint() const
{
    // The card's size is its layout's, margins included, so content added to body() later changes
    // it.
    return m_body->sizeHint();
}

QSize CardButton::minimumSizeHint() const
{
    return m_body->minimumSize();
}

void CardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen width in from each edge keeps the whole stroke inside the widget. Width 2
    // insets the shape by 1 on every side. The width counts even with no outline colour, so a card
    // whose outline is cleared keeps the same shape.
    const double inset = m_outlineWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    if (m_fill)
        painter.fillPath(
            shape, Theme::withOpacity(Theme::color(*m_fill, palette()), m_fillOpacity));
    if (m_outline && m_outlineWidth > 0) {
        painter.setPen(QPen(Theme::color(*m_outline, palette()), m_outlineWidth));
        painter.drawPath(shape);
    }
    // The focus ring uses the same path, in the accent colour at 60 % and one pixel wide. It is
    // drawn after any outline so it stays on top.
    if (hasFocus()) {
        painter.setPen(
            QPen(Theme::withOpacity(Theme::color(NamedColor::accent, palette()), 0.6), 1));
        painter.drawPath(shape);
    }
}

void CardButton::childEvent(QChildEvent* event)
{
    // The content is drawing only: the card itself answers the click.
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    QAbstractButton::childEvent(event);
}
