/*
 * Draws a clickable card for one WritingStyle: a radio-style ring on the left, the style's name
 * with a short tag pill, and an example sentence in a tinted box. tag() and example() map each
 * style to translatable text. The constructor lays the labels out to the right of the ring and
 * makes them transparent to the mouse, so the button itself takes every click. setSelected() only
 * stores the flag and repaints; paintEvent() draws the background, outline and ring from it.
 */
#include "ui/pages/output/OutputStyleCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/KitPalette.h"
#include "ui/kit/Pill.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Theme.h"

namespace {

constexpr int kCardPadding = 16;
// The ring's outer diameter; the left margin and the ring's centre are both derived from it.
constexpr int kRing = 22;
constexpr int kSwatchDot = 12;

} // namespace

// The example sentence in its box.
class OutputStyleCard::Example : public StyledLabel
{
public:
    Example(const QString& text, QWidget* parent)
        : StyledLabel(text, TextStyle::subheadline, NamedColor::secondary, parent)
    {
        setWordWrap(true);
        setContentsMargins(12, 12, 12, 12);
    }

protected:
    // The tinted box is drawn first, with the painter ended before the label paints its text over
    // it.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(
            Theme::color(NamedColor::windowBackground, kitBasePalette(this)), 0.6));
        // rect() spans the 12-pixel contents margins, so the box pads the text on every side.
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.end();
        StyledLabel::paintEvent(event);
    }
};

QString OutputStyleCard::tag(WritingStyle style)
{
    switch (style) {
    case WritingStyle::verbatim:
        return tr("Exact transcription");
    case WritingStyle::clean:
        return tr("No filler words");
    case WritingStyle::professional:
        return tr("Business style");
    case WritingStyle::formal:
        return tr("Full punctuation");
    case WritingStyle::casual:
        return tr("Relaxed punctuation");
    case WritingStyle::veryCasual:
        return tr("Minimal formatting");
    case WritingStyle::technical:
        return tr("Technical style");
    }
    // A value outside the switch gives an empty string.
    return {};
}

QString OutputStyleCard::example(WritingStyle style)
{
    switch (style) {
    case WritingStyle::verbatim:
        return tr("So, um, I was thinking, like, we should, you know, have a meeting.");
    case WritingStyle::clean:
        return tr("I was thinking we should have a meeting.");
    case WritingStyle::professional:
        return tr("I propose we schedule a meeting to discuss this matter.");
    case WritingStyle::formal:
        return tr("I would like to propose scheduling a formal meeting.");
    case WritingStyle::casual:
        return tr("Hey, let's have a meeting about this");
    case WritingStyle::veryCasual:
        return tr("lets meet up and talk");
    case WritingStyle::technical:
        return tr("Recommend scheduling a sync to review the implementation details.");
    }
    return {};
}

OutputStyleCard::OutputStyleCard(WritingStyle style, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
{
    setObjectName(QStringLiteral("styleCard-") + rawValue(style));
    setText(rawValue(style));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    // Left margin 16 + 22 + 16 = 54 leaves the ring its place plus a 16-pixel gap before the text.
    row->setContentsMargins(kCardPadding + kRing + 16, kCardPadding, kCardPadding, kCardPadding);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        new StyledLabel(rawValue(style), TextStyle::headline, NamedColor::primary, this));
    titleRow->addStretch(1);
    auto* tagPill = new Pill(tag(style), NamedColor::secondary, this);
    tagPill->setTextStyle(TextStyle::caption);
    tagPill->setRadius(4);
    tagPill->setPadding(8, 4);
    titleRow->addWidget(tagPill);
    column->addLayout(titleRow);
    column->addWidget(new Example(example(style), this));
    row->addLayout(column);
    // The labels must not take the card's clicks.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OutputStyleCard::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize OutputStyleCard::sizeHint() const
{
    // Both size hints come straight from the layout of labels and pill.
    return layout()->sizeHint();
}

QSize OutputStyleCard::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void OutputStyleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette base = kitBasePalette(this);
    const QColor accent = Theme::color(NamedColor::accent, base);
    // Inset by one pixel so that the 2-pixel selected outline is not cut off at the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(m_selected ? QPen(accent, 2) : Qt::NoPen);
    painter.setBrush(Theme::color(NamedColor::controlBackground, base));
    painter.drawRoundedRect(card, 12, 12);

    // The ring's centre sits at x = 16 + 11 = 27, halfway down the card.
    const QPointF centre(kCardPadding + kRing / 2.0, height() / 2.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(
        m_selected ? accent : Theme::withOpacity(Theme::color(NamedColor::secondary, base), 0.3),
        2));
    // Radius 10 rather than 11, so that the 2-pixel stroke stays inside the 22-pixel ring.
    painter.drawEllipse(centre, kRing / 2.0 - 1, kRing / 2.0 - 1);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        // The filled dot has radius 6, leaving a gap inside the ring.
        painter.drawEllipse(centre, kSwatchDot / 2.0, kSwatchDot / 2.0);
    }
}
