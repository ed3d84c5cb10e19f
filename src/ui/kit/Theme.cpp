/*
 * Colour rules built on the relative-luminance contrast ratio: contrast() compares two colours,
 * and the pickers use it to choose label colours, deepen fills until a label reads, blend quieter
 * text, and find outline and focus-ring colours that stand out. Named colours switch between fixed
 * light and dark pairs by the palette's window lightness, or come from the palette itself.
 */
#include "ui/kit/Theme.h"

#include <cmath>

#include <QWidget>

namespace Theme {

namespace {

// The two text colours a fill is read with.
const QColor kWhiteText(Qt::white);
const QColor kDarkText(0x1c, 0x1c, 0x1e);

QColor blend(const QColor& a, const QColor& b, double amountOfA)
{
    // amountOfA 1 gives a, 0 gives b; 0.6 of white over black gives 153 per channel. Results are
    // truncated and always opaque.
    const auto mix = [amountOfA](int x, int y) { return int(x * amountOfA + y * (1 - amountOfA)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

} // namespace

double relativeLuminance(const QColor& colour)
{
    const auto linear
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Alpha is ignored. White on black gives 1.05 / 0.05 = 21; any colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textOn(const QColor& fill)
{
    // White wins when it reaches 4.5:1 or simply contrasts more than the near-black; near-black is
    // used only when it beats white and white falls short.
    return contrast(kWhiteText, fill) >= 4.5
            || contrast(kWhiteText, fill) >= contrast(kDarkText, fill)
        ? kWhiteText
        : kDarkText;
}

Readable readableOn(const QColor& fill)
{
    // White is accepted down to 3:1 because the fill is deepened afterwards, 6% per step for at
    // most 30 steps, so a fill can end short of kTextContrast.
    Readable readable { fill, contrast(kWhiteText, fill) >= 3.0 ? kWhiteText : kDarkText };
    for (int step = 0; step < 30 && contrast(readable.text, readable.fill) < kTextContrast; ++step)
        readable.fill
            = readable.text == kWhiteText ? readable.fill.darker(106) : readable.fill.lighter(106);
    return readable;
}

QColor softened(const QColor& text, const QColor& behind, double least)
{
    // Tries 60% text up to 95% in steps of 5 and returns the first that reaches least, the one
    // closest to behind that still reads; if none does, the text comes back unblended.
    for (int percent = 60; percent < 100; percent += 5) {
        const QColor candidate = blend(text, behind, percent / 100.0);
        if (contrast(candidate, behind) >= least) return candidate;
    }
    return text;
}

QColor outline(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    // As close to the background as still reads: text blended in until 3:1 with a margin.
    for (double amount = 0.3; amount < 1.0; amount += 0.05) {
        const QColor candidate = blend(text, window, amount);
        if (contrast(candidate, window) >= 3.3 && contrast(candidate, base) >= 3.3)
            return candidate;
    }
    return text;
}

QColor focusRing(const QPalette& palette, const QColor& behind)
{
    const QColor accent = palette.color(QPalette::Highlight);
    if (contrast(accent, behind) >= 3.0) return accent;
    const QColor text = palette.color(QPalette::WindowText);
    const QColor highlighted = palette.color(QPalette::HighlightedText);
    return contrast(text, behind) >= contrast(highlighted, behind) ? text : highlighted;
}

bool isDark(const QPalette& palette)
{
    // Lightness is on Qt's 0 to 255 scale, so a window of exactly 128 counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor color(NamedColor name, const QPalette& palette)
{
    const bool dark = isDark(palette);
    // The light variants are a little deeper than the usual system tones: text in these
    // colours sits on white cards and must stay legible there, and white text sits on them.
    switch (name) {
    case NamedColor::teal:
        return dark ? QColor(64, 200, 224) : QColor(0, 122, 140);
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
    // Multiplies the existing alpha: an opaque colour at 0.45 ends at 0.45, one already at 0.5
    // ends at 0.225.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QString css(const QColor& colour)
{
    // Alpha goes out with three decimals, as in rgba(255, 0, 0, 0.500).
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

void setOnCard(QWidget* control)
{
    // Changes only this control's palette; the window and the rest of the tree keep theirs.
    QPalette own = control->palette();
    own.setColor(QPalette::Base, color(NamedColor::windowBackground, own));
    control->setPalette(own);
}

} // namespace Theme
