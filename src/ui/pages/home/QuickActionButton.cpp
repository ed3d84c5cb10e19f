/*
 * Paints the tile entirely by hand and drives its pulse with a one-second SteppedLoop. setLook
 * stores the look, enables or disables the button and calls updatePulse. updatePulse, also called
 * from showEvent and hideEvent, starts the loop only when the tile is recording and visible, and
 * stops it otherwise. Each loop frame recomputes m_symbolOpacity and repaints, and paintEvent
 * applies that opacity only to the symbol.
 */
#include "ui/pages/home/QuickActionButton.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/SteppedLoop.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

namespace {

// These constants are shared by sizeHint and paintEvent, so the measured layout and the painted
// layout match.
constexpr int kVerticalPadding = 16;
constexpr int kGap = 8;
constexpr double kSymbolPoints = 20;

} // namespace

QuickActionButton::QuickActionButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_pulse(new SteppedLoop(std::chrono::seconds(1), this))
{
    setFont(textStyleFont(TextStyle::caption));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The pulse: the symbol fades out a little and back, over and over, while recording.
    connect(m_pulse, &SteppedLoop::frame, this, [this] {
        // From 1 down to 0.35 at half time and back.
        const double half = std::abs(m_pulse->progress() - 0.5) * 2.0;
        m_symbolOpacity = 0.35 + 0.65 * half;
        update();
    });
}

bool QuickActionButton::isPulsing() const
{
    return m_pulse->isRunning();
}

void QuickActionButton::setLook(
    const QString& title, const QString& icon, bool destructive, bool recording, bool disabled)
{
    setText(title);
    m_icon = icon;
    m_destructive = destructive;
    m_recording = recording;
    setEnabled(!disabled);
    updatePulse();
    update();
}

QSize QuickActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Height is two paddings plus the symbol, the gap and one text line; width is the caption's
    // width plus 24.
    const int height = kVerticalPadding * 2 + symbolPixels(kSymbolPoints) + kGap + metrics.height();
    return { metrics.horizontalAdvance(text()) + 24, height };
}

QSize QuickActionButton::minimumSizeHint() const
{
    // A layout won't shrink the tile below its caption, though paintEvent still elides if the tile
    // does end up narrower.
    return sizeHint();
}

void QuickActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half opacity applies to everything painted afterwards: fill, outlines, symbol and caption.
    if (!isEnabled()) painter.setOpacity(0.5);
    const QPalette& colours = palette();
    const QColor ink
        = Theme::color(m_recording || m_destructive ? NamedColor::red : NamedColor::teal, colours);
    QPainterPath shape;
    // The shape is inset by 1 pixel so the 2-pixel recording outline is not clipped at the
    // widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    double fill = m_recording ? 0.15 : 0.1;
    // Pressing darkens the fill only when enabled: from 0.1 to 0.18, or from 0.15 to 0.23 while
    // recording.
    if (isEnabled() && isDown()) fill += 0.08;
    painter.fillPath(shape, Theme::withOpacity(ink, fill));
    if (m_recording) {
        painter.setPen(QPen(ink, 2));
        painter.drawPath(shape);
    }
    // The focus ring is drawn after the recording outline, so it lies on top of it.
    if (hasFocus()) {
        painter.setPen(QPen(Theme::withOpacity(Theme::color(NamedColor::accent, colours), 0.7), 1));
        painter.drawPath(shape);
    }

    const int symbolSize = symbolPixels(kSymbolPoints);
    const QFontMetrics metrics(font());
    const int contentHeight = symbolSize + kGap + metrics.height();
    // Centres the block of symbol, gap and caption vertically.
    const int top = (height() - contentHeight) / 2;
    painter.save();
    // Multiplying keeps the disabled factor; a disabled tile at the pulse's lowest point draws its
    // symbol at 0.5 × 0.35 = 0.175. save/restore keeps the caption unfaded.
    painter.setOpacity(painter.opacity() * m_symbolOpacity);
    painter.drawPixmap(
        QPoint((width() - symbolSize) / 2, top), ui::symbolPixmap(m_icon, symbolSize, ink));
    painter.restore();
    painter.setPen(ink);
    painter.setFont(font());
    // The caption is elided so it keeps 4 pixels clear at each side.
    painter.drawText(QRect(0, top + symbolSize + kGap, width(), metrics.height()), Qt::AlignCenter,
        metrics.elidedText(text(), Qt::ElideRight, width() - 8));
}

void QuickActionButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    updatePulse();
}

void QuickActionButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    updatePulse();
}

void QuickActionButton::updatePulse()
{
    // Only while recording and on screen: a hidden tile costs no frames.
    const bool pulse = m_recording && isVisible();
    if (pulse && !isPulsing()) {
        m_pulse->start();
    } else if (!pulse && isPulsing()) {
        m_pulse->stop();
        // Reset so a stopped tile never freezes mid-fade.
        m_symbolOpacity = 1.0;
    }
}
