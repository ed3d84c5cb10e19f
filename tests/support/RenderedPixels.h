#pragma once

#include <QColor>
#include <QImage>
#include <QPair>
#include <QRect>

class QWidget;

// Measures what a widget really drew, from its grabbed image: where its ink lies and how far
// its colours stand apart.
//   const QImage image = widget->grab().toImage();
//   QVERIFY(pixels::contrast(pixels::background(image), pixels::strongest(image)) >= 4.5);
namespace pixels {

// The first and last row of image whose pixels between the columns fromX and toX differ
// from the background at the image's left edge; {-1, -1} when there is no ink.
QPair<int, int> inkRows(const QImage& image, int fromX, int toX);
// The colour most of area covers (the whole image when area is empty), leaving out the pixels
// inside except.
QColor background(const QImage& image, const QRect& area = {}, const QRect& except = {});
// The colour in area that stands furthest from against.
QColor strongest(const QImage& image, const QColor& against, const QRect& area = {});
// The contrast ratio of two colours (1 to 21), from their relative luminance.
double contrast(const QColor& a, const QColor& b);

} // namespace pixels
