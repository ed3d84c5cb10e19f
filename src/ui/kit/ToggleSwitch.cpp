/*
 * A checkable button that paints itself as a capsule switch; paintEvent hands its own rect, state
 * and palette to the static paintSwitch(), which other painting code calls to draw the identical
 * switch.
 */
#include "ui/kit/ToggleSwitch.h"

#include <QPainter>

#include "ui/kit/Theme.h"

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintSwitch(
    QPainter& painter, const QRect& rect, bool on, const QPalette& palette)
{
    QRectF track(QPointF(0, 0), QSizeF(kSize));
    track.moveCenter(QRectF(rect).center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor off = Theme::withOpacity(Theme::color(NamedColor::secondary, palette), 0.45);
    painter.setBrush(on ? Theme::color(NamedColor::accent, palette) : off);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    // The knob is the track height less 4, inset 2 from the ends: in the 34×20 track it is 16
    // wide, its left edge at 2 when off and at 16 when on.
    const double x = on ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    painter.restore();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(0.5);
    paintSwitch(painter, rect(), isChecked(), palette());
}
