/*
 * Lays out two StyledLabels separated by a stretch; label() and value() read the text back from
 * the labels, and setValue changes only the value's text.
 */
#include "ui/pages/home/InfoRow.h"

#include <QHBoxLayout>

#include "ui/kit/StyledLabel.h"

InfoRow::InfoRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent)
    , m_label(new StyledLabel(label, TextStyle::subheadline, NamedColor::secondary, this))
    , m_value(new StyledLabel(value, TextStyle::subheadline, NamedColor::primary, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label);
    row->addStretch(1);
    // Right alignment plus the stretch before it pins a short value to the trailing edge as well.
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setObjectName(QStringLiteral("infoValue"));
    // A microphone's name can be wider than the card: cut with an ellipsis, never widening
    // the page.
    m_value->setElided(true);
    row->addWidget(m_value);
}

QString InfoRow::label() const
{
    return m_label->text();
}

QString InfoRow::value() const
{
    return m_value->text();
}

void InfoRow::setValue(const QString& value)
{
    m_value->setText(value);
}
