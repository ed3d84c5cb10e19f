#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QString>

// The interface's named colours, resolved against a palette so a dark desktop theme stays
// readable: the accent colours have a light and a dark variant, the text and background
// colours come from the palette itself.
//   label->setPalette(...) is rarely needed: StyledLabel, SymbolLabel, Pill and the other kit
//   widgets take a NamedColor and follow palette changes themselves. For painting code:
//   painter.setBrush(Theme::color(NamedColor::teal, palette()));
//   painter.setBrush(Theme::withOpacity(Theme::color(NamedColor::red, palette()), 0.15));
enum class NamedColor {
    teal,
    blue,
    green,
    orange,
    red,
    yellow,
    // Text of lesser importance: the palette's text blended towards the window colour.
    secondary,
    // The palette's own text colour.
    primary,
    // The desktop's accent (the palette's highlight).
    accent,
    white,
    // Page backgrounds.
    windowBackground,
    // Card and row backgrounds.
    controlBackground,
};

class QWidget;

namespace Theme {

QColor color(NamedColor name, const QPalette& palette = QGuiApplication::palette());
// True when the palette's window colour is dark.
bool isDark(const QPalette& palette = QGuiApplication::palette());
QColor withOpacity(QColor colour, double opacity);
// The contrast ratio of two opaque colours, 1 to 21 (relative luminance, as the readability
// guidelines measure it).
double contrast(const QColor& a, const QColor& b);
double relativeLuminance(const QColor& colour);
// The text colour for a label on fill: white where it reads (4.5:1), else near-black.
QColor textOn(const QColor& fill);
// The least contrast of a label with what it is drawn on: 4.5:1 with a little margin.
constexpr double kTextContrast = 4.6;
// A coloured fill that a label reads on, and the label's colour: white on the fill deepened
// as far as needed, or near-black on a fill too light for white (a dark theme's teal),
// lightened as far as needed.
//   const auto [fill, text] = Theme::readableOn(Theme::color(NamedColor::accent, palette()));
struct Readable
{
    QColor fill;
    QColor text;
};
Readable readableOn(const QColor& fill);
// text blended towards behind, as far as it still reads on behind (least: the contrast it
// keeps): a quieter label that stays legible (a count beside a title, a disabled button's
// text). Small text loses some contrast to smoothing: give it a larger least.
QColor softened(const QColor& text, const QColor& behind, double least = kTextContrast);
// The outline of a control (a check box, a text field, a slider's groove): at least 3:1
// against both the window and the card colour.
QColor outline(const QPalette& palette = QGuiApplication::palette());
// The keyboard focus ring around a control drawn on behind: the accent where it stands out
// there, else the text colour that does.
QColor focusRing(const QPalette& palette, const QColor& behind);
// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& colour);
// Check boxes and radio buttons draw their box in the palette's base colour, which is also a
// card's: this gives the control the window's colour there, so it stands out in every theme.
void setOnCard(QWidget* control);

} // namespace Theme
