/*
 * Builds the frame that Configuration sections share: a column holding a header and then a card.
 * Subclasses fill the card through cardColumn or setOptionRows and put extra widgets under it with
 * addBelowCard.
 */
#include "ui/pages/configuration/ConfigurationSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/OptionRow.h"
#include "ui/kit/Theme.h"
#include "ui/kit/SectionHeader.h"

ConfigurationSection::ConfigurationSection(
    const QString& title, const QString& icon, QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_card(new CardFrame(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_column->addWidget(new SectionHeader(title, icon, this));
    m_card->setRadius(10);
    m_card->body()->setContentsMargins(16, 16, 16, 16);
    m_card->body()->setSpacing(12);
    m_column->addWidget(m_card);
}

void ConfigurationSection::addBelowCard(QWidget* widget, Qt::Alignment alignment)
{
    m_column->addWidget(widget, 0, alignment);
}

QVBoxLayout* ConfigurationSection::cardColumn() const
{
    return m_card->body();
}

void ConfigurationSection::setOptionRows(const QList<OptionRow*>& rows)
{
    // The rows sit edge to edge, so the card's 16 inset and 12 spacing are dropped first.
    m_card->body()->setContentsMargins(0, 0, 0, 0);
    m_card->body()->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A divider goes before every row except the first; e.g. three rows get two dividers, each
        // indented 44 from the left.
        if (i > 0) {
            auto* line = new QHBoxLayout;
            line->setContentsMargins(44, 0, 0, 0);
            line->addWidget(new Divider(m_card));
            m_card->body()->addLayout(line);
        }
        m_card->body()->addWidget(rows[i]);
    }
}

void ConfigurationSection::setOnCard(QWidget* toggle)
{
    Theme::setOnCard(toggle);
}
