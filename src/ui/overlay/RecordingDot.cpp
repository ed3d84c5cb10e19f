#include "ui/overlay/RecordingDot.h"

#include <QPainter>

namespace {
constexpr double kDot = 10.0;
}

RecordingDot::RecordingDot(QWidget* parent)
    : QWidget(parent)
{
    // Room for the ring at its largest.
    setFixedSize(20, 20);
    connect(&m_pulse, &SteppedLoop::frame, this, [this] { update(); });
}

void RecordingDot::setRecording(bool recording)
{
    if (recording == m_recording) return;
    m_recording = recording;
    if (recording)
        m_pulse.start();
    else
        m_pulse.stop();
    update();
}

void RecordingDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(centre, kDot / 2, kDot / 2);
    // At rest the ring sits on the dot; while recording it runs from there to 1.8x and fades.
    const double linear = m_recording ? m_pulse.progress() : 0.0;
    const double t = 1.0 - (1.0 - linear) * (1.0 - linear); // ease out
    const double scale = 1.0 + 0.8 * t;
    QColor ring(Qt::red);
    ring.setAlphaF(float(0.5 * (1.0 - t)));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 2));
    painter.drawEllipse(centre, kDot / 2 * scale, kDot / 2 * scale);
}
