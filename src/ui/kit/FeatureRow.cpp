/*
 * Builds a horizontal row with a centred symbol in a 30-wide column beside a title stacked over a
 * description, all fixed at construction. The accessors expose the labels so callers can restyle
 * them afterwards.
 */
#include "ui/kit/FeatureRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

FeatureRow::FeatureRow(
    const QString& icon, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
    , m_icon(new SymbolLabel(icon, 22, NamedColor::blue, this))
    , m_title(new StyledLabel(title, TextStyle::body, NamedColor::primary, this))
    , m_description(new StyledLabel(description, TextStyle::caption, NamedColor::secondary, this))
{
    m_title->setWeight(QFont::Medium);
    // A long description is cut to two lines so every row stays the same height.
    m_description->setMaximumLines(2);
    m_icon->setFixedWidth(30);
    m_icon->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    // Stretch 1 gives the texts all the width the icon does not take.
    row->addLayout(texts, 1);
}
