/*
 * Builds a fill-less card row of symbol, title, description and a space-keeping checkmark.
 * setSelected recolours the symbol and shows or hides the checkmark.
 */
#include "ui/kit/OptionRow.h"

#include <QBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

OptionRow::OptionRow(
    const QString& symbol, const QString& title, const QString& description, QWidget* parent)
    : CardButton(Qt::Horizontal, parent)
    , m_symbol(new SymbolLabel(symbol, 16, NamedColor::secondary, this))
    , m_title(new StyledLabel(title, TextStyle::subheadline, NamedColor::primary, this))
    , m_description(new StyledLabel(description, TextStyle::caption, NamedColor::secondary, this))
    , m_checkmark(new SymbolLabel(QStringLiteral("checkmark"), 13, NamedColor::blue, this))
{
    setFill(std::nullopt);
    setAccessibleName(title);
    body()->setSpacing(12);
    // A fixed 24-pixel column for the symbol makes titles start at the same x whatever the
    // symbol's width.
    m_symbol->setFixedWidth(24);
    m_symbol->setAlignment(Qt::AlignCenter);
    body()->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    body()->addLayout(texts, 1);
    body()->addWidget(m_checkmark, 0, Qt::AlignVCenter);
    // Calling setSelected(false) here sets the checkmark's retain-size policy before it is first
    // hidden.
    setSelected(false);
}

void OptionRow::setSelected(bool selected)
{
    m_selected = selected;
    m_symbol->setColor(selected ? NamedColor::blue : NamedColor::secondary);
    // Kept in the layout when hidden, so the texts do not move with the choice.
    QSizePolicy keep = m_checkmark->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_checkmark->setSizePolicy(keep);
    m_checkmark->setVisible(selected);
}
