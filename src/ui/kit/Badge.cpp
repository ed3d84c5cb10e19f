/*
 * A status badge widget that pairs a painted round dot with a caption label in one colour, laid
 * out in a fixed-size row. The colour is held in three places: the badge, the label and the dot.
 * setStatus updates all of them together.
 */
#include "ui/kit/Badge.h"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/kit/StyledLabel.h"

class Badge::Dot : public QWidget
{
public:
    Dot(NamedColor colour, QWidget* parent)
        : QWidget(parent)
        , colour(colour)
    {
        setFixedSize(8, 8);
    }
    NamedColor colour;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The named colour is resolved against the current palette at each paint, so a palette
        // change shows on the next repaint.
        painter.setBrush(Theme::color(colour, palette()));
        painter.drawEllipse(QRectF(rect()));
    }
};

Badge::Badge(const QString& text, NamedColor colour, QWidget* parent)
    : QWidget(parent)
    , m_dot(new Dot(colour, this))
    , m_label(new StyledLabel(text, TextStyle::caption, colour, this))
    , m_colour(colour)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString Badge::text() const
{
    return m_label->text();
}

void Badge::setStatus(const QString& text, NamedColor colour)
{
    m_colour = colour;
    m_label->setText(text);
    m_label->setColor(colour);
    m_dot->colour = colour;
    // The dot's colour is a plain field, so changing it needs an explicit repaint.
    m_dot->update();
}
