/*
 * Paints a one-pixel line across its contents rect in the secondary colour at 35 %. Its fixed
 * thickness and expanding length follow the orientation chosen at construction.
 */
#include "ui/kit/Divider.h"

#include <QPainter>

#include "ui/kit/Theme.h"

Divider::Divider(QWidget* parent)
    : Divider(Qt::Horizontal, parent)
{ }

Divider::Divider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(
        contentsRect(), Theme::withOpacity(Theme::color(NamedColor::secondary, palette()), 0.35));
}
