/*
 * Builds a stat card: a symbol row in the tile's colour, a large value label and a small title
 * label stacked in the card body. The value starts empty until setValue fills it, and value() and
 * title() read the labels' current text back.
 */
#include "ui/pages/stats/StatTile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

StatTile::StatTile(const QString& title, const QString& icon, NamedColor colour, QWidget* parent)
    : CardFrame(parent)
    , m_value(new StyledLabel(QString(), TextStyle::body, NamedColor::primary, this))
    , m_title(new StyledLabel(title, TextStyle::caption, NamedColor::secondary, this))
{
    body()->setContentsMargins(16, 16, 16, 16);
    body()->setSpacing(12);
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(new SymbolLabel(icon, 20, colour, this));
    iconRow->addStretch(1);
    body()->addLayout(iconRow);
    // The value label is created with the body style, then given a size 28 bold font so the figure
    // stands out above its caption.
    QFont valueFont = systemFont(28, QFont::Bold);
    m_value->setFont(valueFont);
    m_value->setObjectName(QStringLiteral("tileValue"));
    body()->addWidget(m_value);
    body()->addWidget(m_title);
}

void StatTile::setValue(const QString& value)
{
    m_value->setText(value);
}

QString StatTile::value() const
{
    return m_value->text();
}

QString StatTile::title() const
{
    return m_title->text();
}
