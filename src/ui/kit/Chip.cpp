/*
 * Draws a filter capsule, or an outlined example tag, with a caption-style title and an optional
 * bracketed count. It computes its fixed size from the same text measurements it paints with.
 * setCount and setOutlined change that size, so they call updateGeometry as well as update, while
 * setSelected only repaints. padding() is shared by sizeHint and paintEvent, so the painted text
 * starts where the measured width assumed it would.
 */
#include "ui/kit/Chip.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

namespace {

// The gap between the title and the count, used both when measuring in sizeHint and when placing
// the count in paintEvent.
constexpr int kCountSpacing = 4;
// The count's digits are small and thin: smoothing takes some of their contrast.
constexpr double kCountContrast = 5.5;

} // namespace

Chip::Chip(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setFont(textStyleFont(TextStyle::caption));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setCount(std::optional<qlonglong> count)
{
    m_count = count;
    updateGeometry();
    update();
}

void Chip::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void Chip::setOutlined(bool outlined)
{
    m_outlined = outlined;
    // An outlined chip ignores the mouse, takes no focus and shows the plain arrow cursor, so it
    // behaves as a label rather than a button.
    setAttribute(Qt::WA_TransparentForMouseEvents, outlined);
    setFocusPolicy(outlined ? Qt::NoFocus : Qt::StrongFocus);
    setCursor(outlined ? Qt::ArrowCursor : Qt::PointingHandCursor);
    updateGeometry();
    update();
}

QString Chip::countText() const
{
    return m_count ? QStringLiteral("(%1)").arg(*m_count) : QString();
}

QMargins Chip::padding() const
{
    return m_outlined ? QMargins(10, 6, 10, 6) : QMargins(12, 6, 12, 6);
}

QSize Chip::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    if (m_count) width += kCountSpacing + metrics.horizontalAdvance(countText());
    const QMargins pad = padding();
    // One pixel is added beyond the text and padding: a 40-pixel title with 12 and 12 side padding
    // gives a width of 65.
    return QSize(width + pad.left() + pad.right() + 1, metrics.height() + pad.top() + pad.bottom());
}

void Chip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    // A filter chip is a capsule. At 26 pixels high its radius is 13, and the radius stops at 16
    // for taller chips; an outlined chip uses 6.
    const double radius = m_outlined ? 6 : std::min(16.0, height() / 2.0);
    QPainterPath shape;
    // Half a pixel in from each edge puts a 1-pixel stroke on whole pixels instead of splitting it
    // across two.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // A selected chip's title and count read on its accent fill (the fill deepened where the
    // accent is too light for them); the count stays quieter than the title.
    const bool filled = m_selected && !m_outlined;
    const Theme::Readable selected = Theme::readableOn(Theme::color(NamedColor::accent, colours));
    if (m_outlined) {
        painter.setPen(
            QPen(Theme::withOpacity(Theme::color(NamedColor::secondary, colours), 0.3), 1));
        painter.drawPath(shape);
    } else {
        painter.fillPath(
            shape, filled ? selected.fill : Theme::color(NamedColor::controlBackground, colours));
    }
    if (hasFocus() && !m_outlined) {
        painter.setPen(QPen(Theme::withOpacity(Theme::color(NamedColor::accent, colours), 0.6), 1));
        painter.drawPath(shape);
    }
    painter.setFont(font());
    const QMargins pad = padding();
    const QRect content = rect().marginsRemoved(pad);
    const QFontMetrics metrics(font());
    painter.setPen(filled ? selected.text : Theme::color(NamedColor::primary, colours));
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_count) {
        QRect countRect = content;
        // The count starts at the title's measured advance plus the spacing, matching the width
        // sizeHint reserved for it.
        countRect.setLeft(content.left() + metrics.horizontalAdvance(text()) + kCountSpacing);
        painter.setPen(filled ? Theme::softened(selected.text, selected.fill, kCountContrast)
                              : Theme::color(NamedColor::secondary, colours));
        painter.drawText(countRect, Qt::AlignLeft | Qt::AlignVCenter, countText());
    }
}
