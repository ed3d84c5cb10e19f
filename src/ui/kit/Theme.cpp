#include "ui/kit/Theme.h"

#include <QWidget>

namespace Theme {

namespace {

QColor blend(const QColor& a, const QColor& b, double amountOfA)
{
    const auto mix = [amountOfA](int x, int y) { return int(x * amountOfA + y * (1 - amountOfA)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

} // namespace

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor color(NamedColor name, const QPalette& palette)
{
    const bool dark = isDark(palette);
    // The light variants are a little deeper than the usual system tones: text in these
    // colours sits on white cards and must stay legible there.
    switch (name) {
    case NamedColor::teal:
        return dark ? QColor(64, 200, 224) : QColor(24, 150, 172);
    case NamedColor::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 112, 235);
    case NamedColor::green:
        return dark ? QColor(48, 209, 88) : QColor(30, 160, 70);
    case NamedColor::orange:
        return dark ? QColor(255, 159, 10) : QColor(230, 126, 0);
    case NamedColor::red:
        return dark ? QColor(255, 69, 58) : QColor(225, 45, 35);
    case NamedColor::yellow:
        return dark ? QColor(255, 214, 10) : QColor(235, 180, 0);
    case NamedColor::secondary:
        return blend(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.6);
    case NamedColor::primary:
        return palette.color(QPalette::WindowText);
    case NamedColor::accent:
        return palette.color(QPalette::Highlight);
    case NamedColor::white:
        return QColor(Qt::white);
    case NamedColor::windowBackground:
        return palette.color(QPalette::Window);
    case NamedColor::controlBackground:
        return palette.color(QPalette::Base);
    }
    return palette.color(QPalette::WindowText);
}

QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QString css(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

void setOnCard(QWidget* control)
{
    QPalette own = control->palette();
    own.setColor(QPalette::Base, color(NamedColor::windowBackground, own));
    control->setPalette(own);
}

} // namespace Theme
