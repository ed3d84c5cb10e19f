#pragma once

#include <QFont>

// The interface's text styles, scaled from the desktop's own font so that the user's font
// size setting carries through. Sizes are given as on a 13-point body text: a "system font
// at size 12" is systemFont(12), a third smaller than the body would be systemFont(9).
//   label->setFont(textStyleFont(TextStyle::headline));
//   or build the label as a StyledLabel(text, TextStyle::caption, NamedColor::secondary).
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline, // body size, semibold
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

QFont textStyleFont(TextStyle style);
// The desktop font at `points` on the 13-point scale above, with the given weight.
QFont systemFont(double points, QFont::Weight weight = QFont::Normal);
// The pixel size of a symbol drawn beside text of `points` (same scale).
int symbolPixels(double points);
