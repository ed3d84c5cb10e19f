#include "ui/kit/StyledLabel.h"

#include <QEvent>
#include <QPainter>

#include "ui/kit/KitPalette.h"
#include "ui/kit/PlainToolTip.h"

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
    setWordWrap(lines > 0);
    applyFont();
}

void StyledLabel::setElided(bool elided)
{
    m_elided = elided;
    if (elided) setWordWrap(false);
    updateGeometry();
    update();
}

bool StyledLabel::isCut() const
{
    return m_elided && fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize StyledLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    return m_elided ? QSize(0, hint.height()) : hint;
}

void StyledLabel::paintEvent(QPaintEvent* event)
{
    if (!m_elided) {
        QLabel::paintEvent(event);
        return;
    }
    const bool cut = isCut();
    const QString tip = cut ? plainToolTip(text()) : QString();
    if (toolTip() != tip) setToolTip(tip);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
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
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColour();
}

void StyledLabel::applyFont()
{
    QFont font = textStyleFont(m_style);
    if (m_weight) font.setWeight(*m_weight);
    setFont(font);
    if (m_maximumLines > 0)
        setMaximumHeight(QFontMetrics(font).lineSpacing() * m_maximumLines + 2);
    else
        setMaximumHeight(QWIDGETSIZE_MAX);
}

void StyledLabel::applyColour()
{
    // Setting our own palette announces a palette change to ourselves: ignore that one.
    if (m_applying) return;
    m_applying = true;
    QPalette own = palette();
    const QColor colour = resolvedColor();
    own.setColor(QPalette::WindowText, colour);
    own.setColor(QPalette::Text, colour);
    setPalette(own);
    m_applying = false;
}
