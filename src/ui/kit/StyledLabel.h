#pragma once

#include <optional>

#include <QLabel>

#include "ui/kit/ClampedText.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

// A label in one of the text styles and one of the named colours, following the palette
// (so a dark theme recolours it). Plain text, since most labels show outside text; call
// setTextFormat yourself for the rare fixed rich text.
//   auto* title = new StyledLabel(QStringLiteral("Recent Transcriptions"), TextStyle::headline);
//   auto* hint = new StyledLabel(text, TextStyle::caption, NamedColor::secondary, this);
//   hint->setMaximumLines(2);   // wraps and stops at two lines
class StyledLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StyledLabel(QWidget* parent = nullptr);
    StyledLabel(const QString& text, TextStyle style, NamedColor colour = NamedColor::primary,
        QWidget* parent = nullptr);

    TextStyle textStyle() const { return m_style; }
    void setTextStyle(TextStyle style);
    // Overrides the style's weight.
    void setWeight(QFont::Weight weight);
    NamedColor color() const { return m_colour; }
    void setColor(NamedColor colour);
    // Draws the colour at this opacity (1 by default).
    void setOpacity(double opacity);
    // Wraps the text and shows at most `lines` lines, the last one ending in an ellipsis when
    // the text goes on (0: one line, no wrapping). text() stays whole.
    void setMaximumLines(int lines);
    // One line that may shrink below its text: the text is then drawn cut with an ellipsis
    // at its end, and the whole text is the tooltip. text() stays whole.
    void setElided(bool elided);
    // Whether the text is drawn cut now.
    bool isCut() const;
    // The colour the label draws in now.
    QColor resolvedColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFont();
    void applyColour();
    // The lines shown at the given text width under the line limit; kept until the text, the
    // font or the width changes.
    const ClampedText& clampedAt(int width) const;
    // What frames and margins add around the text.
    QSize chrome() const;

    TextStyle m_style = TextStyle::body;
    std::optional<QFont::Weight> m_weight;
    NamedColor m_colour = NamedColor::primary;
    double m_opacity = 1.0;
    int m_maximumLines = 0;
    bool m_elided = false;
    bool m_applying = false;
    struct Clamp
    {
        QString text;
        QFont font;
        int width = -1;
        ClampedText shown;
    };
    mutable Clamp m_clamp;
};
