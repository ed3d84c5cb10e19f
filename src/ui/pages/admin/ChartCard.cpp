/*
 * Wraps a content widget in a titled card, takes it over as a child and pins its height at 200.
 */
#include "ui/pages/admin/ChartCard.h"

#include <QVBoxLayout>

ChartCard::ChartCard(const QString& title, QWidget* content, QWidget* parent)
    : CardFrame(title, parent)
    , m_content(content)
{
    body()->setContentsMargins(16, 16, 16, 16);
    content->setParent(this);
    content->setFixedHeight(200);
    body()->addWidget(content);
}
