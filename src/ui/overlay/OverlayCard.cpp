/*
 * Paints the shared overlay card: a rounded rectangle with the window fill and a 1 px grey
 * outline.
 */
#include "ui/overlay/OverlayCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "ui/kit/OverlayColors.h"

namespace ui {

void paintOverlayCard(QWidget& widget, double radius)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset keeps the 1 px stroke, centred on the path, inside the widget.
    card.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(card, OverlayColors::windowBackground());
    painter.setPen(QPen(OverlayColors::gray(0.2), 1));
    painter.drawPath(card);
}

} // namespace ui
