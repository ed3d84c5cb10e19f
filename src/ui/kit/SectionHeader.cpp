/*
 * Builds a section's title row: a 13-point symbol and the headline title, each vertically centred,
 * with a trailing stretch that keeps both against the left edge.
 */
#include "ui/kit/SectionHeader.h"

#include <QHBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

SectionHeader::SectionHeader(const QString& title, const QString& icon, QWidget* parent)
    : QWidget(parent)
    , m_icon(new SymbolLabel(icon, 13, NamedColor::secondary, this))
    , m_title(new StyledLabel(title, TextStyle::headline, NamedColor::primary, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
}
