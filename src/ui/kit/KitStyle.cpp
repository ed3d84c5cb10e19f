#include "ui/kit/KitStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include "ui/kit/Theme.h"

namespace {

void strokeOutline(QPainter* painter, const QRectF& rect, const QColor& colour, bool round,
    double radius = 2, double width = 1)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, width));
    const QRectF inside = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    if (round)
        painter->drawEllipse(inside);
    else
        painter->drawRoundedRect(inside, radius, radius);
    painter->restore();
}

} // namespace

KitStyle::KitStyle()
    : QProxyStyle()
{ }

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_FrameFocusRect: {
        // Only for focus moved by the keyboard, as the desktop styles do.
        if (!(option->state & State_KeyboardFocusChange)) return;
        QColor behind = option->palette.color(QPalette::Window);
        if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option))
            if (focus->backgroundColor.isValid()) behind = focus->backgroundColor;
        strokeOutline(
            painter, option->rect, Theme::focusRing(option->palette, behind), false, 4, 2);
        return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (!(option->state & State_On))
            strokeOutline(painter, QRectF(option->rect), Theme::outline(option->palette),
                element == PE_IndicatorRadioButton);
        return;
    case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (!(option->state & State_HasFocus))
            strokeOutline(painter, QRectF(option->rect), Theme::outline(option->palette), false);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // A flat tool button (a row's copy button) otherwise shows no sign of the focus.
    if (control == CC_ToolButton && (option->state & State_HasFocus)
        && (option->state & State_KeyboardFocusChange)) {
        const QColor behind = option->palette.color(QPalette::Window);
        strokeOutline(
            painter, QRectF(option->rect), Theme::focusRing(option->palette, behind), false, 4, 2);
        return;
    }
    if (control != CC_Slider || !(option->subControls & SC_SliderGroove)) return;
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!slider) return;
    // The groove's unfilled part is otherwise a shade of the window colour: outline it.
    QRect groove = subControlRect(CC_Slider, option, SC_SliderGroove, widget);
    const QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const int thickness = 6;
    if (horizontal)
        groove = QRect(
            groove.left(), groove.center().y() - thickness / 2 + 1, groove.width(), thickness);
    else
        groove = QRect(
            groove.center().x() - thickness / 2 + 1, groove.top(), thickness, groove.height());
    painter->save();
    QPainterPath outsideHandle;
    outsideHandle.addRect(QRectF(option->rect));
    QPainterPath handlePath;
    handlePath.addRect(QRectF(handle));
    painter->setClipPath(outsideHandle.subtracted(handlePath));
    strokeOutline(painter, QRectF(groove), Theme::outline(option->palette), false, 2);
    painter->restore();
}
