/*
 * Paints a rounded panel with a fill and an optional outline behind a vertical layout, and offers
 * constructors and a factory that set up common card contents. The title constructor and intro()
 * both start from the plain constructor and then add items to the same column that body() returns.
 * The setters store their value and repaint, and paintEvent draws from those fields each time.
 */
#include "ui/kit/CardFrame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

CardFrame::CardFrame(QWidget* parent)
    : QFrame(parent)
    , m_body(new QVBoxLayout(this))
{
    m_body->setContentsMargins(20, 20, 20, 20);
    m_body->setSpacing(12);
    // As tall as its column needs at its width: a card held at its preferred height cut the
    // wrapped texts of a narrow window. A page ends its column with a stretch instead.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

CardFrame::CardFrame(const QString& title, QWidget* parent)
    : CardFrame(parent)
{
    // The label is kept in m_title, so titleLabel() returns null for a card made without a title.
    m_title = new StyledLabel(title, TextStyle::headline, NamedColor::primary, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_body->addWidget(m_title);
}

CardFrame* CardFrame::intro(const QString& symbol, NamedColor symbolColour, const QString& headline,
    const QString& text, QWidget* parent)
{
    auto* card = new CardFrame(parent);
    // This replaces the 20 inset set by the constructor with 16, before anything is added.
    card->body()->setContentsMargins(16, 16, 16, 16);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolLabel(symbol, 22, symbolColour, card));
    title->addWidget(new StyledLabel(headline, TextStyle::headline, NamedColor::primary, card));
    title->addStretch(1);
    // The header row goes in first so it heads the column; whatever the caller adds comes after
    // the explanation.
    card->body()->addLayout(title);
    auto* explanation = new StyledLabel(text, TextStyle::subheadline, NamedColor::secondary, card);
    explanation->setWordWrap(true);
    card->body()->addWidget(explanation);
    return card;
}

void CardFrame::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void CardFrame::setFill(NamedColor colour, double opacity)
{
    m_fill = colour;
    m_fillOpacity = opacity;
    update();
}

void CardFrame::setOutline(NamedColor colour, double opacity, double width)
{
    m_outline = colour;
    m_outlineOpacity = opacity;
    m_outlineWidth = width;
    update();
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset applies only while an outline is set. Width 2 insets the shape by 1. Without an
    // outline the fill reaches the widget's edges, whatever width is stored.
    const double inset = m_outline ? m_outlineWidth / 2 : 0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    // The fill is always painted; setFill can change its colour and opacity but cannot remove it.
    painter.fillPath(shape, Theme::withOpacity(Theme::color(m_fill, palette()), m_fillOpacity));
    if (m_outline) {
        painter.setPen(
            QPen(Theme::withOpacity(Theme::color(*m_outline, palette()), m_outlineOpacity),
                m_outlineWidth));
        painter.drawPath(shape);
    }
}
