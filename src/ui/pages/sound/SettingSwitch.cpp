/*
 * Draws a checkable button entirely in paintEvent, with no child widgets: the label text on the
 * left and a pill-shaped track with a white knob on the right. The track colour and the knob side
 * follow isChecked(), and a focus ring is added while the button has focus.
 */
#include "ui/pages/sound/SettingSwitch.h"

#include <algorithm>

#include <QPainter>

#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

SettingSwitch::SettingSwitch(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setFont(textStyleFont(TextStyle::body));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SettingSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Width is the text, a 12 gap, then the 32 track. A 150-wide label gives 194. Height is the
    // taller of the text line and the 18 track, plus 4.
    return { metrics.horizontalAdvance(text()) + 12 + kTrackWidth,
        std::max(metrics.height(), kTrackHeight) + 4 };
}

void SettingSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect track(
        width() - kTrackWidth, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight);
    painter.setPen(Theme::color(NamedColor::primary, palette()));
    painter.setFont(font());
    // The text is clipped to the area left of the track and its 12 gap, so a long label cannot run
    // under the switch.
    painter.drawText(rect().adjusted(0, 0, -kTrackWidth - 12, 0),
        Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text());

    const QColor on = Theme::color(NamedColor::accent, palette());
    const QColor off = Theme::withOpacity(Theme::color(NamedColor::secondary, palette()), 0.35);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on : off);
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    // The knob is 14 high and leaves a 2-pixel gap on either side. QRect::right() is left + 31, so
    // an on knob starts at left + 16 and ends 2 pixels short of the track's end.
    const int knob = kTrackHeight - 4;
    const int x = isChecked() ? track.right() - knob - 1 : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        // A faint accent ring was hardly seen on a card (2:1).
        painter.setPen(QPen(
            Theme::focusRing(palette(), Theme::color(NamedColor::controlBackground, palette())),
            2));
        // The ring is drawn 1.5 outside the track, and its radius grows by the same 1.5, so it
        // stays concentric with the pill.
        painter.drawRoundedRect(QRectF(track).adjusted(-1.5, -1.5, 1.5, 1.5),
            kTrackHeight / 2.0 + 1.5, kTrackHeight / 2.0 + 1.5);
    }
}
