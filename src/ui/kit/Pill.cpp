/*
 * Draws a tinted rounded background behind a row layout that holds a caption label and, once
 * setSymbol() is called, a symbol in front of it. The colour kept in m_colour is pushed to the
 * label and symbol by setColor(); paintEvent() reads it, or m_fillColour when set, for the
 * background.
 */
#include "ui/kit/Pill.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

Pill::Pill(const QString& text, NamedColor colour, QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
    , m_label(new StyledLabel(text, TextStyle::caption, colour, this))
    , m_colour(colour)
{
    m_row->setContentsMargins(8, 4, 8, 4);
    m_row->setSpacing(4);
    m_row->addWidget(m_label, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString Pill::text() const
{
    return m_label->text();
}

void Pill::setText(const QString& text)
{
    m_label->setText(text);
}

void Pill::setSymbol(const QString& name, double points)
{
    // The first call creates the symbol at index 0, before the label, with the given size; later
    // calls change only its name, and the size given first stays.
    if (!m_symbol) {
        m_symbol = new SymbolLabel(name, points, m_colour, this);
        m_row->insertWidget(0, m_symbol, 0, Qt::AlignVCenter);
    } else {
        m_symbol->setSymbol(name);
    }
}

void Pill::setColor(NamedColor colour)
{
    m_colour = colour;
    m_label->setColor(colour);
    if (m_symbol) m_symbol->setColor(colour);
    update();
}

void Pill::setTextStyle(TextStyle style)
{
    m_label->setTextStyle(style);
}

void Pill::setWeight(QFont::Weight weight)
{
    m_label->setWeight(weight);
}

void Pill::setFillOpacity(double opacity)
{
    m_fillOpacity = opacity;
    update();
}

void Pill::setFillColor(NamedColor colour)
{
    m_fillColour = colour;
    update();
}

void Pill::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void Pill::setPadding(int horizontal, int vertical)
{
    m_row->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void Pill::paintEvent(QPaintEvent*)
{
    if (m_fillOpacity <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A negative radius means half the height: a pill 22 high gets radius 11, so its ends are
    // semicircles.
    const double radius = m_radius < 0 ? height() / 2.0 : m_radius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape,
        Theme::withOpacity(
            Theme::color(m_fillColour.value_or(m_colour), palette()), m_fillOpacity));
}
