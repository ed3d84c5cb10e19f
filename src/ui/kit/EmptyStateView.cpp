/*
 * Lays out a centred column of a symbol, a title, a wrapped message and an optional button between
 * two expanding spacer widgets, and re-fits the column whenever its size or content changes.
 * fitHeight estimates the height the column needs at the current width. It shrinks the top and
 * bottom margins toward zero to make room and hides the symbol when even that is not enough.
 * setContent, setAction and resizeEvent each call it; setCompact only toggles the spacers.
 */
#include "ui/kit/EmptyStateView.h"

#include <algorithm>

#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

EmptyStateView::EmptyStateView(
    const QString& symbol, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_symbol(new SymbolLabel(symbol, 48, NamedColor::secondary, this))
    , m_title(new StyledLabel(title, TextStyle::headline, NamedColor::secondary, this))
    , m_message(new StyledLabel(message, TextStyle::subheadline, NamedColor::secondary, this))
    , m_action(new QPushButton(this))
    , m_topStretch(new QWidget(this))
    , m_bottomStretch(new QWidget(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(16);
    m_symbol->setOpacity(0.5);
    m_message->setOpacity(0.8);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    m_action->hide();
    for (auto* stretch : { m_topStretch, m_bottomStretch })
        stretch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The two spacers have equal stretch, so together they keep the content vertically centred.
    column->addWidget(m_topStretch, 1);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_message);
    column->addWidget(m_action, 0, Qt::AlignHCenter);
    column->addWidget(m_bottomStretch, 1);
}

void EmptyStateView::setContent(const QString& symbol, const QString& title, const QString& message)
{
    m_symbol->setSymbol(symbol);
    m_title->setText(title);
    m_message->setText(message);
    fitHeight();
}

void EmptyStateView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void EmptyStateView::fitHeight()
{
    // Short of room, the margins give way first and then the symbol: a column squeezed below
    // what it needs draws its parts over one another.
    auto* column = static_cast<QVBoxLayout*>(layout());
    const int spacing = column->spacing();
    // The message wraps at the width inside the two side margins, kept at 1 or more so
    // heightForWidth never gets zero or a negative width.
    const int textWidth = std::max(1, width() - 2 * kMargin);
    int text = m_title->sizeHint().height() + spacing
        + (m_message->hasHeightForWidth() ? m_message->heightForWidth(textWidth)
                                          : m_message->sizeHint().height());
    if (!m_action->text().isEmpty()) text += spacing + m_action->sizeHint().height();
    // The stretches are items of the column too: each brings a gap.
    if (m_topStretch->isVisibleTo(this)) text += 2 * spacing;
    const int symbol = m_symbol->sizeHint().height() + spacing;
    // With a height of 300, text needing 150 and the symbol needing 64, the symbol shows because
    // 300 >= 214. The margin is then (300 - 214) / 2 = 43, clamped to 40. At a height of 200 the
    // symbol is hidden and the margin is (200 - 150) / 2 = 25.
    const bool showSymbol = height() >= symbol + text;
    const int content = text + (showSymbol ? symbol : 0);
    const int margin = std::clamp((height() - content) / 2, 0, kMargin);
    column->setContentsMargins(kMargin, margin, kMargin, margin);
    m_symbol->setVisible(showSymbol);
}

void EmptyStateView::setSymbolPoints(double points)
{
    m_symbol->setPixelSize(symbolPixels(points));
}

QPushButton* EmptyStateView::setAction(const QString& text)
{
    m_action->setText(text);
    m_action->setVisible(!text.isEmpty());
    fitHeight();
    return m_action;
}

void EmptyStateView::setCompact(bool compact)
{
    m_topStretch->setVisible(!compact);
    m_bottomStretch->setVisible(!compact);
}
