#include "ui/overlay/BrandedWaveformView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTimer>

#include "ui/kit/OverlayColors.h"

namespace {
constexpr double kAnimationMs = 80.0;
}

BrandedWaveformView::BrandedWaveformView(double barWidth, double spacing, double silenceThreshold,
    double silentLineHeight, QWidget* parent)
    : QWidget(parent)
    , m_barWidth(barWidth)
    , m_spacing(spacing)
    , m_silenceThreshold(silenceThreshold)
    , m_silentLineHeight(silentLineHeight)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QColor BrandedWaveformView::barColor(double level, double silenceThreshold)
{
    if (level < silenceThreshold) return OverlayColors::gray(0.4);
    const double g = std::min(level * 0.4 + 0.6, 1.0);
    QColor colour;
    colour.setRgbF(float(g * 62.0 / 255.0), float(g * 207.0 / 255.0), float(160.0 / 255.0), 1.0f);
    return colour;
}

double BrandedWaveformView::barHeight(
    double level, double viewHeight, double silenceThreshold, double silentLineHeight)
{
    if (level < silenceThreshold) return silentLineHeight;
    return std::max(viewHeight * 0.85 * std::sqrt(level), 6.0);
}

void BrandedWaveformView::setLevels(const QList<double>& levels)
{
    m_fromHeights = m_shownHeights;
    m_levels = levels;
    m_sinceChange.start();
    update();
}

QSize BrandedWaveformView::sizeHint() const
{
    const int count = int(m_levels.size());
    const double width = count * m_barWidth + std::max(0, count - 1) * m_spacing;
    return QSize(int(std::ceil(width)), 20);
}

void BrandedWaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int count = int(m_levels.size());
    const double rowWidth = count * m_barWidth + std::max(0, count - 1) * m_spacing;
    double x = (width() - rowWidth) / 2.0;
    const double progress
        = m_sinceChange.isValid() ? std::min(m_sinceChange.elapsed() / kAnimationMs, 1.0) : 1.0;
    const double eased = 1.0 - (1.0 - progress) * (1.0 - progress);
    m_shownHeights.resize(count);
    for (int i = 0; i < count; ++i) {
        const double level = m_levels.at(i);
        const double target = barHeight(level, height(), m_silenceThreshold, m_silentLineHeight);
        const double from = i < m_fromHeights.size() ? m_fromHeights.at(i) : target;
        const double shown = from + (target - from) * eased;
        m_shownHeights[i] = shown;
        painter.setBrush(barColor(level, m_silenceThreshold));
        const QRectF bar(x, (height() - shown) / 2.0, m_barWidth, shown);
        painter.drawRoundedRect(bar, m_barWidth * 0.5, m_barWidth * 0.5);
        x += m_barWidth + m_spacing;
    }
    // Repaints are otherwise asked for only when the levels change: keep painting until the
    // bars have reached their new heights.
    if (progress < 1.0) QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
}
