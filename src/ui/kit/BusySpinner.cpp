/*
 * Draws an indeterminate spinner of twelve spokes whose darkest spoke advances one step every 80
 * ms. The timer runs only between showEvent and hideEvent. Each tick advances m_step and asks for
 * a repaint. setScale fixes the widget's size from sizeHint.
 */
#include "ui/kit/BusySpinner.h"

#include <cmath>

#include <QPainter>
#include <QTimerEvent>

#include "ui/kit/Theme.h"

namespace {

constexpr int kSpokes = 12;
// An animation frame, not a measured time: nothing but the drawing depends on it.
constexpr int kFrameMs = 80;

} // namespace

BusySpinner::BusySpinner(double scale, QWidget* parent)
    : QWidget(parent)
    , m_scale(scale)
{
    setScale(scale);
}

void BusySpinner::setScale(double scale)
{
    m_scale = scale;
    setFixedSize(sizeHint());
    update();
}

QSize BusySpinner::sizeHint() const
{
    // Rounded, with a floor of 8 px: scale 0.6 gives 19, and scale 0.1 would give 3, which is
    // raised to 8.
    const int side = std::max(8, int(std::lround(kFullSize * m_scale)));
    return { side, side };
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor ink = Theme::color(NamedColor::secondary, palette());
    // The stroke is 8% of the side, and at least 1.5, which gives 2.56 at full size.
    QPen pen(ink, std::max(1.5, side * 0.08));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is the darkest; the ones behind it fade.
        const int age = (m_step - i + kSpokes) % kSpokes;
        pen.setColor(Theme::withOpacity(ink, 1.0 - 0.75 * age / (kSpokes - 1)));
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSpokes);
        painter.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.44));
        painter.restore();
    }
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start(kFrameMs, this);
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void BusySpinner::timerEvent(QTimerEvent* event)
{
    // Timer events from other timers go to the base class.
    if (event->timerId() != m_timer.timerId()) return QWidget::timerEvent(event);
    m_step = (m_step + 1) % kSpokes;
    update();
}
