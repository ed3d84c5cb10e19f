#pragma once

#include <QColor>
#include <QLinearGradient>

// The recording overlay's colours.
namespace OverlayColors {

QColor brandColorPrimary();
QColor brandColorSecondary();
// Primary to secondary, leading edge to trailing edge, over `width`.
QLinearGradient brandGradient(double width = 1.0);
// Gray at the given opacity.
QColor gray(double opacity);
// The secondary text colour: the palette's text colour at half strength.
QColor secondaryText();
QColor windowBackground(double opacity = 1.0);
// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& colour);

} // namespace OverlayColors
