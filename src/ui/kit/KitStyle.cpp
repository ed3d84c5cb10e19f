/*
 * Wraps the base style: it paints scroll bars itself and strokes outlines or focus rings over
 * check boxes, radio buttons, line-edit frames, sliders, tool buttons and combo boxes after the
 * base has drawn them. Polishing a text field installs this style as the field's event filter and
 * rewrites its placeholder colour. A palette or parent change repeats that rewrite, and unpolish
 * removes the filter again. Colours come from Theme helpers, given the palette and the colour
 * behind.
 */
#include "ui/kit/KitStyle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>

#include "ui/kit/Theme.h"

namespace {

// The outline is inset by half the pen width so the stroke stays inside rect; for example, width 2
// on a 20×20 rect strokes from 1 to 19. The painter state is saved and restored around it.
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

// a over b, a's share being amountOfA (an alpha colour over what is behind it).
QColor blend(const QColor& a, const QColor& b, double amountOfA)
{
    // Each channel is a weighted mean truncated to int: 255 over 0 at 0.06 gives 15. Alpha is
    // dropped, so the result is opaque.
    const auto mix = [amountOfA](int x, int y) { return int(x * amountOfA + y * (1 - amountOfA)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// A scroll bar on behind: an empty track a shade off behind, and a handle that stands out
// from it (3:1), darker or lighter still while pointed at or dragged.
struct ScrollBarColours
{
    QColor track;
    QColor handle;
    QColor handleActive;
};

ScrollBarColours scrollBarColours(const QPalette& palette, const QColor& behind)
{
    const QColor text = palette.color(QPalette::WindowText);
    ScrollBarColours colours;
    // The track is 6 % of the text colour over behind, a faint shade in light and in dark.
    colours.track = blend(text, behind, 0.06);
    colours.handle = Theme::softened(text, colours.track, 3.0);
    // The active handle moves 40 % further toward the text colour, away from the track.
    colours.handleActive = blend(text, colours.handle, 0.4);
    return colours;
}

// polish and unpolish share this test, so the filter is installed and removed on the same widgets.
bool isTextField(const QObject* object)
{
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object)
        || qobject_cast<const QPlainTextEdit*>(object);
}

// What a field's text is drawn on: its own base, or the first opaque one around it (a search
// field draws its own rounded background behind a transparent edit).
QColor fieldBackground(const QWidget* field, QPalette::ColorGroup group)
{
    // Walks up the parents until it finds a fully opaque Base in this group, so a transparent edit
    // takes its enclosing field's background. If none is opaque, the application's Base is used.
    for (const QWidget* up = field; up; up = up->parentWidget()) {
        const QColor base = up->palette().color(group, QPalette::Base);
        if (base.alpha() == 255) return base;
    }
    return QGuiApplication::palette().color(group, QPalette::Base);
}

void fixPlaceholder(QWidget* field)
{
    // Works on a copy and calls setPalette only on a real change. The PaletteChange that
    // setPalette raises then reaches the filter, finds nothing left to fix and stops there.
    QPalette own = field->palette();
    bool changed = false;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const QColor wanted = KitStyle::placeholderText(own.color(group, QPalette::PlaceholderText),
            own.color(group, QPalette::Text), fieldBackground(field, group));
        if (own.color(group, QPalette::PlaceholderText) == wanted) continue;
        own.setColor(group, QPalette::PlaceholderText, wanted);
        changed = true;
    }
    if (changed) field->setPalette(own);
}

// Fills a triangle centred in box with r a fifth of the shorter side: a 15×15 box gives r = 3, so
// a 6-wide, 3-tall arrow. Any direction other than up, down or left draws a right arrow.
void drawArrow(QPainter* painter, const QRect& box, Qt::ArrowType direction, const QColor& colour)
{
    if (box.isEmpty()) return;
    const QPointF c = QRectF(box).center();
    const double r = std::min(box.width(), box.height()) / 5.0;
    QPolygonF arrow;
    switch (direction) {
    case Qt::UpArrow:
        arrow << QPointF(c.x() - r, c.y() + r / 2) << QPointF(c.x() + r, c.y() + r / 2)
              << QPointF(c.x(), c.y() - r / 2);
        break;
    case Qt::DownArrow:
        arrow << QPointF(c.x() - r, c.y() - r / 2) << QPointF(c.x() + r, c.y() - r / 2)
              << QPointF(c.x(), c.y() + r / 2);
        break;
    case Qt::LeftArrow:
        arrow << QPointF(c.x() + r / 2, c.y() - r) << QPointF(c.x() + r / 2, c.y() + r)
              << QPointF(c.x() - r / 2, c.y());
        break;
    default:
        arrow << QPointF(c.x() - r / 2, c.y() - r) << QPointF(c.x() - r / 2, c.y() + r)
              << QPointF(c.x() + r / 2, c.y());
        break;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawPolygon(arrow);
}

} // namespace

KitStyle::KitStyle()
    : QProxyStyle()
{ }

QColor KitStyle::placeholderText(
    const QColor& placeholder, const QColor& text, const QColor& behind)
{
    // The placeholder is first flattened over behind by its own alpha, so contrast is measured on
    // what actually appears; 50 % white over black becomes grey 127. An opaque result that meets
    // kTextContrast is kept; otherwise Theme::softened works from the text colour.
    const QColor shown = blend(placeholder, behind, placeholder.alphaF());
    if (Theme::contrast(shown, behind) >= Theme::kTextContrast) return shown;
    return Theme::softened(text, behind);
}

QColor KitStyle::placeholderText(const QPalette& palette, const QColor& behind)
{
    return placeholderText(
        palette.color(QPalette::PlaceholderText), palette.color(QPalette::Text), behind);
}

void KitStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (!isTextField(widget)) return;
    widget->installEventFilter(this);
    fixPlaceholder(widget);
}

void KitStyle::unpolish(QWidget* widget)
{
    if (isTextField(widget)) widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool KitStyle::eventFilter(QObject* watched, QEvent* event)
{
    // A palette change (the desktop's colour scheme, a field put on a card) can bring the
    // unreadable placeholder back.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        && isTextField(watched))
        fixPlaceholder(static_cast<QWidget*>(watched));
    return QProxyStyle::eventFilter(watched, event);
}

void KitStyle::drawScrollBar(
    const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const
{
    const auto colours = scrollBarColours(bar->palette, bar->palette.color(QPalette::Window));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bar->rect, colours.track);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // A bar whose maximum is not above its minimum counts as disabled: its arrows are drawn at
    // half opacity and it gets no handle.
    const bool enabled = (bar->state & State_Enabled) && bar->maximum > bar->minimum;
    const QColor arrows = enabled ? colours.handle : Theme::withOpacity(colours.handle, 0.5);
    drawArrow(painter, subControlRect(CC_ScrollBar, bar, SC_ScrollBarSubLine, widget),
        horizontal ? Qt::LeftArrow : Qt::UpArrow, arrows);
    drawArrow(painter, subControlRect(CC_ScrollBar, bar, SC_ScrollBarAddLine, widget),
        horizontal ? Qt::RightArrow : Qt::DownArrow, arrows);
    if (enabled) {
        // The handle counts as active only while the pointer is over or pressing the slider part
        // itself.
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider)
            && (bar->state & (State_MouseOver | State_Sunken));
        QRectF handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        // The handle is inset 3 across the bar and 1 along it. A radius of half the shorter side
        // gives fully round ends.
        handle = horizontal ? handle.adjusted(1, 3, -1, -3) : handle.adjusted(3, 1, -3, -1);
        const double radius = std::min(handle.width(), handle.height()) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(active ? colours.handleActive : colours.handle);
        painter->drawRoundedRect(handle, radius, radius);
    }
    painter->restore();
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_FrameFocusRect: {
        // Only for focus moved by the keyboard, as the desktop styles do.
        if (!(option->state & State_KeyboardFocusChange)) return;
        // A focus-rect option's own valid background is preferred over Window when the ring colour
        // is chosen.
        QColor behind = option->palette.color(QPalette::Window);
        if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option))
            if (focus->backgroundColor.isValid()) behind = focus->backgroundColor;
        strokeOutline(
            painter, option->rect, Theme::focusRing(option->palette, behind), false, 4, 2);
        return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton:
        // After the base drawing, an unchecked box or any radio button gets an outline; a checked
        // check box is left as the base drew it.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A selected radio button is outlined too: its own ring is as faint as the rest, and
        // in dark only its dot was left.
        if (!(option->state & State_On) || element == PE_IndicatorRadioButton)
            strokeOutline(painter, QRectF(option->rect), Theme::outline(option->palette),
                element == PE_IndicatorRadioButton);
        return;
    case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // The outline is drawn only when the field is unfocused, which leaves the focused frame to
        // the base style.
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
    // Scroll bars are drawn entirely by drawScrollBar and skip the base drawing.
    if (control == CC_ScrollBar)
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
            return drawScrollBar(bar, painter, widget);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // A flat tool button (a row's copy button) otherwise shows no sign of the focus, and a
    // drop-down list only a faint tint of its frame.
    if ((control == CC_ToolButton || control == CC_ComboBox) && (option->state & State_HasFocus)
        && (option->state & State_KeyboardFocusChange)) {
        const QColor behind = option->palette.color(QPalette::Window);
        strokeOutline(
            painter, QRectF(option->rect), Theme::focusRing(option->palette, behind), false, 4, 2);
        return;
    }
    // The rest applies only to a slider call that draws its groove; a handle-only call adds
    // nothing.
    if (control != CC_Slider || !(option->subControls & SC_SliderGroove)) return;
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!slider) return;
    // The base style marks a slider's focus only by a faint tint of its handle.
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
        const QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
        strokeOutline(painter, QRectF(handle).adjusted(-2, -2, 2, 2),
            Theme::focusRing(option->palette, option->palette.color(QPalette::Window)), false, 4,
            2);
    }
    // The groove's unfilled part is otherwise a shade of the window colour: outline it.
    QRect groove = subControlRect(CC_Slider, option, SC_SliderGroove, widget);
    const QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
    const bool horizontal = slider->orientation == Qt::Horizontal;
    // The groove is redrawn as a 6-pixel band at the groove's centre line plus one: a centre y of
    // 10 gives rows 8 to 13.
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
    // Clipping out the handle keeps the outline from crossing it; restore lifts the clip.
    painter->setClipPath(outsideHandle.subtracted(handlePath));
    strokeOutline(painter, QRectF(groove), Theme::outline(option->palette), false, 2);
    painter->restore();
}
