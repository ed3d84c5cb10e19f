#include "ui/overlay/BrandedWaveformView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTimerEvent>

#include "ui/kit/OverlayColors.h"

namespace {
constexpr double kAnimationMs = 80.0;
// The overlay's level interval: changes come no faster, so frames need come no faster.
constexpr int kFrameMs = 33;
} // namespace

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
    // Bars under the silence threshold all look alike: silence repaints nothing.
    if (!m_frames.isActive() && looksLike(levels)) {
        m_levels = levels;
        return;
    }
    // From where the bars are now, not where the last frame showed them: a frame comes right
    // after each change, and would otherwise always show the start of the way.
    m_fromHeights = heightsAt(progress());
    m_levels = levels;
    m_sinceChange.start();
    m_frames.start(kFrameMs, this);
    update();
}

bool BrandedWaveformView::looksLike(const QList<double>& levels) const
{
    if (levels.size() != m_levels.size() || m_shownHeights.size() != m_levels.size()) return false;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const bool silent = levels.at(i) < m_silenceThreshold;
        if (silent != (m_levels.at(i) < m_silenceThreshold)) return false;
        if (!silent && levels.at(i) != m_levels.at(i)) return false;
    }
    return true;
}

double BrandedWaveformView::progress() const
{
    return m_sinceChange.isValid() ? std::min(m_sinceChange.elapsed() / kAnimationMs, 1.0) : 1.0;
}

QList<double> BrandedWaveformView::heightsAt(double progress) const
{
    const double eased = 1.0 - (1.0 - progress) * (1.0 - progress);
    QList<double> heights;
    heights.reserve(m_levels.size());
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const double target
            = barHeight(m_levels.at(i), height(), m_silenceThreshold, m_silentLineHeight);
        const double from = i < m_fromHeights.size() ? m_fromHeights.at(i) : target;
        heights.append(progress >= 1.0 ? target : from + (target - from) * eased);
    }
    return heights;
}

void BrandedWaveformView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_frames.timerId()) return QWidget::timerEvent(event);
    // A hidden view is not painted, so it would never see the way end.
    if (!isVisible()) return m_frames.stop();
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
    // One reading of the clock for the heights and the end: the thread may be held up between
    // two readings.
    const double now = progress();
    m_shownHeights = heightsAt(now);
    for (int i = 0; i < count; ++i) {
        const double shown = m_shownHeights.at(i);
        painter.setBrush(barColor(m_levels.at(i), m_silenceThreshold));
        const QRectF bar(x, (height() - shown) / 2.0, m_barWidth, shown);
        painter.drawRoundedRect(bar, m_barWidth * 0.5, m_barWidth * 0.5);
        x += m_barWidth + m_spacing;
    }
    // Once the bars are there, nothing moves until the levels change.
    if (now >= 1.0) m_frames.stop();
}
