/*
 * Lays out a setting row. The label sits over its description, which is capped at two lines, in a
 * text block that takes all spare width. The given control keeps its natural width on the right,
 * and both are centred vertically.
 */
#include "ui/kit/ShortcutRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"

ShortcutRow::ShortcutRow(
    const QString& label, const QString& description, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_label(new StyledLabel(label, TextStyle::subheadline, NamedColor::primary, this))
    , m_description(new StyledLabel(description, TextStyle::caption, NamedColor::secondary, this))
    , m_content(content)
{
    m_description->setMaximumLines(2);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* textBlock = new QWidget(this);
    auto* texts = new QVBoxLayout(textBlock);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_label);
    texts->addWidget(m_description);
    row->addWidget(textBlock, 1, Qt::AlignVCenter);
    // Adding the control to the layout makes this row its parent.
    row->addWidget(content, 0, Qt::AlignVCenter);
}
