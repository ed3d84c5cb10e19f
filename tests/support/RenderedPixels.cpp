/*
 * Measures grabbed images by relative luminance and contrast ratio. luminance() turns sRGB
 * channels into linear light, contrast() compares two luminances, and the scans apply it, or plain
 * colour counts, over a rectangle.
 */
#include "support/RenderedPixels.h"

#include <cmath>

#include <QHash>

namespace pixels {

namespace {

double luminance(const QColor& colour)
{
    const auto linear
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

QRect within(const QImage& image, const QRect& area)
{
    return area.isEmpty() ? image.rect() : area.intersected(image.rect());
}

} // namespace

QPair<int, int> inkRows(const QImage& image, int fromX, int toX)
{
    int first = -1;
    int last = -1;
    // The reference is the pixel one in from the left edge on the middle row; a row is ink when
    // any column in [fromX, toX) has a contrast above 1.5 against it.
    const QColor back = image.pixelColor(1, image.height() / 2);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(0, fromX); x < std::min(image.width(), toX); ++x) {
            if (contrast(image.pixelColor(x, y), back) > 1.5) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return { first, last };
}

QColor background(const QImage& image, const QRect& area, const QRect& except)
{
    QHash<QRgb, int> counts;
    const QRect rect = within(image, area);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (!except.contains(x, y)) ++counts[image.pixel(x, y) | 0xff000000];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    return QColor::fromRgb(most);
}

QColor strongest(const QImage& image, const QColor& against, const QRect& area)
{
    const QRect rect = within(image, area);
    QColor found = against;
    // Starting at ratio 1 means only a colour of different luminance replaces against; with none,
    // against itself is returned.
    double best = 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor colour = QColor::fromRgb(image.pixel(x, y) | 0xff000000);
            const double ratio = contrast(colour, against);
            if (ratio > best) {
                best = ratio;
                found = colour;
            }
        }
    return found;
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 offsets keep the ratio finite for black: black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace pixels
