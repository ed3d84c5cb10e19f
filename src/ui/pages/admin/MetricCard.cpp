/*
 * Lays out one dashboard figure card: a symbol row, a large bold value, then the title over an
 * optional green change line. After construction only the value and the change can be replaced;
 * the title and symbol stay as given.
 */
#include "ui/pages/admin/MetricCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

MetricCard::MetricCard(const QString& title, const QString& value, const QString& change,
    const QString& icon, NamedColor color, QWidget* parent)
    : CardFrame(parent)
{
    body()->setContentsMargins(16, 16, 16, 16);
    body()->setSpacing(12);
    auto* iconRow = new QHBoxLayout;
    m_icon = new SymbolLabel(icon, 17, color, this);
    iconRow->addWidget(m_icon);
    iconRow->addStretch(1);
    body()->addLayout(iconRow);

    m_value = new StyledLabel(value, TextStyle::body, NamedColor::primary, this);
    m_value->setFont(systemFont(28, QFont::Bold));
    // Object names let each part be found by name, for example with findChild.
    m_value->setObjectName(QStringLiteral("value"));
    body()->addWidget(m_value);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new StyledLabel(title, TextStyle::subheadline, NamedColor::secondary, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_change = new StyledLabel(change, TextStyle::caption, NamedColor::green, this);
    m_change->setObjectName(QStringLiteral("change"));
    // An empty change hides its line so the card shows no blank gap; a card built with {} for the
    // change starts with it hidden.
    m_change->setVisible(!change.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_change);
    body()->addLayout(texts);
}

QString MetricCard::title() const
{
    return m_title->text();
}

QString MetricCard::value() const
{
    return m_value->text();
}

QString MetricCard::change() const
{
    return m_change->text();
}

void MetricCard::setValue(const QString& value)
{
    m_value->setText(value);
}

void MetricCard::setChange(const QString& change)
{
    m_change->setText(change);
    // Visibility is worked out again on every call, so a card can gain or lose its change line
    // from one load to the next.
    m_change->setVisible(!change.isEmpty());
}
