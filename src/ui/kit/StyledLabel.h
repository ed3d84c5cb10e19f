#pragma once

#include <optional>

#include <QLabel>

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
    // Wraps the text and limits its height to `lines` lines (0: one line, no wrapping).
    void setMaximumLines(int lines);
    // One line that may shrink below its text: the text is then drawn cut with an ellipsis
    // at its end, and the whole text is the tooltip. text() stays whole.
    void setElided(bool elided);
    // Whether the text is drawn cut now.
    bool isCut() const;
    // The colour the label draws in now.
    QColor resolvedColor() const;

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFont();
    void applyColour();

    TextStyle m_style = TextStyle::body;
    std::optional<QFont::Weight> m_weight;
    NamedColor m_colour = NamedColor::primary;
    double m_opacity = 1.0;
    int m_maximumLines = 0;
    bool m_elided = false;
    bool m_applying = false;
};
