/*
 * Returns fixed brand colours and colours taken from the application palette at each call, plus an
 * rgba formatter for style sheets.
 */
#include "ui/kit/OverlayColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace OverlayColors {

QColor brandColorPrimary()
{
    return QColor(62, 207, 160);
}

QColor brandColorSecondary()
{
    return QColor(45, 212, 191);
}

QLinearGradient brandGradient(double width)
{
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, brandColorPrimary());
    gradient.setColorAt(1, brandColorSecondary());
    return gradient;
}

QColor gray(double opacity)
{
    QColor colour(142, 142, 147);
    colour.setAlphaF(float(opacity));
    return colour;
}

QColor secondaryText()
{
    QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    return colour;
}

QColor windowBackground(double opacity)
{
    QColor colour = QGuiApplication::palette().color(QPalette::Window);
    colour.setAlphaF(float(opacity));
    return colour;
}

QString css(const QColor& colour)
{
    // Alpha is written as a fraction with three decimals: gray(0.15) gives "rgba(142, 142, 147,
    // 0.150)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

} // namespace OverlayColors
