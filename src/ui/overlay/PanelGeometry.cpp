/*
 * Pure geometry for the recording panel: a fixed size per style, a starting origin on a screen
 * area, and growing a frame to its content around a fixed anchor.
 */
#include "ui/overlay/PanelGeometry.h"

#include <cmath>

namespace PanelGeometry {

std::optional<QSize> panelSize(RecordingWindowStyle style)
{
    switch (style) {
    case RecordingWindowStyle::classic:
        return QSize(400, 200);
    case RecordingWindowStyle::mini:
        return QSize(320, 140);
    case RecordingWindowStyle::none:
        return std::nullopt;
    }
    // Reached only for a value outside the three enum cases.
    return std::nullopt;
}

QPoint panelOrigin(const QRect& available, const QSize& size)
{
    const double midX = available.x() + available.width() / 2.0;
    const double midY = available.y() + available.height() / 2.0;
    const double left = midX - size.width() / 2.0;
    // For example, with available (0,0,1920,1080) and size 400x200: midX 960, left 760, bottom
    // 490, origin (760,290).
    const double bottom = midY - 50.0;
    return QPoint(int(std::floor(left)), int(std::floor(bottom - size.height())));
}

QRect fitToContent(const QRect& panel, const QSize& contentSize)
{
    // Takes the larger value on each axis, so content can grow the panel but never shrink it.
    const QSize size = panel.size().expandedTo(contentSize);
    const double midX = panel.x() + panel.width() / 2.0;
    const int bottomEdge = panel.y() + panel.height();
    return QRect(
        QPoint(int(std::floor(midX - size.width() / 2.0)), bottomEdge - size.height()), size);
}

} // namespace PanelGeometry
