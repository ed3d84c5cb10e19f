#include "ui/kit/TextStyle.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>

namespace {

// The desktop's body text stands for 13 points on our scale; nothing gets smaller than
// this, since the desktop fonts are less legible than usual at caption sizes.
constexpr double kBodyPoints = 13.0;
constexpr double kSmallestPointSize = 7.5;

double basePointSize()
{
    const QFont base = QGuiApplication::font();
    if (base.pointSizeF() > 0) return base.pointSizeF();
    return base.pixelSize() * 0.75;
}

} // namespace

QFont systemFont(double points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(std::max(kSmallestPointSize, basePointSize() * points / kBodyPoints));
    font.setWeight(weight);
    return font;
}

QFont textStyleFont(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return systemFont(26);
    case TextStyle::title:
        return systemFont(22);
    case TextStyle::title2:
        return systemFont(17);
    case TextStyle::title3:
        return systemFont(15);
    case TextStyle::headline:
        return systemFont(13, QFont::DemiBold);
    case TextStyle::body:
        return systemFont(13);
    case TextStyle::callout:
        return systemFont(12);
    case TextStyle::subheadline:
        return systemFont(11.5);
    case TextStyle::footnote:
        return systemFont(10.5);
    case TextStyle::caption:
        return systemFont(10.5);
    case TextStyle::caption2:
        return systemFont(10);
    }
    return systemFont(kBodyPoints);
}

int symbolPixels(double points)
{
    // Points of the desktop's font at 96 dpi, and a symbol a little taller than the text.
    const double pixels = basePointSize() * points / kBodyPoints * 96.0 / 72.0;
    return std::max(8, int(std::lround(pixels * 1.1)));
}
