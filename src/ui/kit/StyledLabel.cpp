/*
 * Draws labels in a text style and a named colour, with two ways to cut long text. With a line
 * limit, clampedAt() caches the wrapped lines that fit. heightForWidth, the size hints, the
 * maximum height and paintEvent all work from those lines plus the ink an underscore may need
 * below the last one. With eliding, paintEvent shortens the single line itself and sets the whole
 * text as the tooltip. The colour is written into the palette again whenever the palette or the
 * parent changes.
 */
#include "ui/kit/StyledLabel.h"

#include <algorithm>

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPainter>

#include "ui/kit/KitPalette.h"
#include "ui/kit/PlainToolTip.h"

namespace {

// How many pixel rows the ink of an underscore reaches below the font's line box. Its glyph
// sits at the foot of the descent and hinting can put it a row lower (DejaVu Sans at 11 and
// 13 pt): a label that ends at the line box would cut it off ("q8 0.bin"). Drawn once per font.
int inkBelowLine(const QFont& font)
{
    // Measured once per font key for the whole program, and never evicted.
    static QHash<QString, int> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.constEnd()) return *found;
    const QFontMetrics metrics(font);
    // The image is twice the line spacing tall, so ink below the line box still lands inside it.
    QImage image(metrics.horizontalAdvance(QStringLiteral("__")) + 4, 2 * metrics.lineSpacing(),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(2, metrics.ascent()), QStringLiteral("__"));
    painter.end();
    int lastRow = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) lastRow = y;
    // Example: a line spacing of 15 and a last inked row of 15 give one row below; ink that ends
    // inside the box gives 0.
    const int below = std::max(0, lastRow + 1 - metrics.lineSpacing());
    known.insert(key, below);
    return below;
}

} // namespace

StyledLabel::StyledLabel(QWidget* parent)
    : StyledLabel(QString(), TextStyle::body, NamedColor::primary, parent)
{ }

StyledLabel::StyledLabel(const QString& text, TextStyle style, NamedColor colour, QWidget* parent)
    : QLabel(text, parent)
    , m_style(style)
    , m_colour(colour)
{
    setTextFormat(Qt::PlainText);
    applyFont();
    applyColour();
}

void StyledLabel::setTextStyle(TextStyle style)
{
    m_style = style;
    applyFont();
}

void StyledLabel::setWeight(QFont::Weight weight)
{
    m_weight = weight;
    applyFont();
}

void StyledLabel::setColor(NamedColor colour)
{
    m_colour = colour;
    applyColour();
}

void StyledLabel::setOpacity(double opacity)
{
    m_opacity = opacity;
    applyColour();
}

void StyledLabel::setMaximumLines(int lines)
{
    m_maximumLines = lines;
    // More than one line needs wrapping; 0 turns wrapping off and lifts the height cap in
    // applyFont.
    setWordWrap(lines > 0);
    applyFont();
}

void StyledLabel::setElided(bool elided)
{
    m_elided = elided;
    // Turning eliding off leaves wrapping as it was.
    if (elided) setWordWrap(false);
    updateGeometry();
    update();
}

bool StyledLabel::isCut() const
{
    // Only an elided label can be cut; its text is measured as one line against the contents
    // width.
    return m_elided && fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize StyledLabel::chrome() const
{
    // Both hold at any size: frames and margins do not change with it.
    const int margin = 2 * this->margin();
    return QSize(
        width() - contentsRect().width() + margin, height() - contentsRect().height() + margin);
}

const ClampedText& StyledLabel::clampedAt(int width) const
{
    if (width != m_clamp.width || text() != m_clamp.text || font() != m_clamp.font) {
        m_clamp.text = text();
        m_clamp.font = font();
        m_clamp.width = width;
        m_clamp.shown = ClampedText::clamp(m_clamp.text, m_clamp.font, width, m_maximumLines);
    }
    return m_clamp.shown;
}

int StyledLabel::heightForWidth(int width) const
{
    if (m_maximumLines <= 0) return QLabel::heightForWidth(width);
    const QSize around = chrome();
    const auto lines = int(clampedAt(std::max(1, width - around.width())).lines.size());
    // Example: two shown lines, a spacing of 16, one row of underscore ink and 2 pixels of chrome
    // give 35.
    return lines * fontMetrics().lineSpacing() + inkBelowLine(font()) + around.height();
}

QSize StyledLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (m_maximumLines > 0) hint.setHeight(heightForWidth(hint.width()));
    return hint;
}

QSize StyledLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    // An elided label may shrink to no width at all; the text is then drawn shortened.
    if (m_elided) return QSize(0, hint.height());
    // Takes the smaller of QLabel's own minimum and the clamped height at that width.
    if (m_maximumLines > 0) hint.setHeight(std::min(hint.height(), heightForWidth(hint.width())));
    return hint;
}

void StyledLabel::paintEvent(QPaintEvent* event)
{
    if (m_maximumLines > 0) {
        // The lines that fit the limit, drawn whole: a label cut at its height showed the top
        // of the next line instead of an ellipsis.
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        // Margins are taken off the width given to the cache, and the width is kept at least 1.
        const ClampedText& shown = clampedAt(std::max(1, area.width()));
        const int lineHeight = fontMetrics().lineSpacing();
        const int block = int(shown.lines.size()) * lineHeight;
        int top = area.top();
        // The block of shown lines is centred or bottom-aligned in the area, never pushed above
        // its top.
        if (alignment() & Qt::AlignVCenter)
            top += std::max(0, (area.height() - block) / 2);
        else if (alignment() & Qt::AlignBottom)
            top += std::max(0, area.height() - block);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const int across = int(alignment() & Qt::AlignHorizontal_Mask);
        for (const QString& line : shown.lines) {
            // Unclipped: an underscore's ink may reach below the line's box.
            painter.drawText(QRect(area.left(), top, area.width(), lineHeight),
                across | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, line);
            top += lineHeight;
        }
        return;
    }
    if (!m_elided) {
        QLabel::paintEvent(event);
        return;
    }
    const bool cut = isCut();
    const QString tip = cut ? plainToolTip(text()) : QString();
    // Compared first so that an unchanged tooltip is not set again on every paint.
    if (toolTip() != tip) setToolTip(tip);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    // The text is shortened with an ellipsis at the right only when it is cut; otherwise it is
    // drawn whole.
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
        cut ? fontMetrics().elidedText(text(), Qt::ElideRight, area.width()) : text());
}

QColor StyledLabel::resolvedColor() const
{
    return Theme::withOpacity(Theme::color(m_colour, kitBasePalette(this)), m_opacity);
}

void StyledLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A new parent can change the base palette that the named colour is resolved from.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColour();
}

void StyledLabel::applyFont()
{
    QFont font = textStyleFont(m_style);
    if (m_weight) font.setWeight(*m_weight);
    setFont(font);
    // Caps the height at the line limit: lines times line spacing, plus the underscore ink and the
    // chrome.
    if (m_maximumLines > 0)
        setMaximumHeight(QFontMetrics(font).lineSpacing() * m_maximumLines + inkBelowLine(font)
            + chrome().height());
    else
        setMaximumHeight(QWIDGETSIZE_MAX);
}

void StyledLabel::applyColour()
{
    // Setting our own palette announces a palette change to ourselves: ignore that one.
    if (m_applying) return;
    m_applying = true;
    // Both text roles carry the colour.
    QPalette own = palette();
    const QColor colour = resolvedColor();
    own.setColor(QPalette::WindowText, colour);
    own.setColor(QPalette::Text, colour);
    setPalette(own);
    m_applying = false;
}
