/*
 * One insight line: an accent symbol, a title over a detail, and a value at the trailing edge. The
 * icon and title are fixed at construction. Only the detail and value can be changed afterwards,
 * and their getters return the labels' current text.
 */
#include "ui/pages/stats/InsightRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

InsightRow::InsightRow(const QString& icon, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_detail(new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, this))
    , m_value(new StyledLabel(QString(), TextStyle::subheadline, NamedColor::primary, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* symbol = new SymbolLabel(icon, 15, NamedColor::accent, this);
    // A fixed 24 width with a centred glyph keeps the titles of stacked rows aligned, whatever
    // each symbol's width.
    symbol->setFixedWidth(24);
    symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new StyledLabel(title, TextStyle::subheadline, NamedColor::primary, this));
    texts->addWidget(m_detail);
    row->addLayout(texts);
    // The stretch pushes the value to the trailing edge.
    row->addStretch(1);
    m_value->setWeight(QFont::Medium);
    row->addWidget(m_value);
}

void InsightRow::setDetail(const QString& detail)
{
    m_detail->setText(detail);
}

void InsightRow::setValue(const QString& value)
{
    m_value->setText(value);
}

QString InsightRow::detail() const
{
    return m_detail->text();
}

QString InsightRow::value() const
{
    return m_value->text();
}
