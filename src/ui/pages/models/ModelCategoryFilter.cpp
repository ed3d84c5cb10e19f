#include "ui/pages/models/ModelCategoryFilter.h"

#include <QHBoxLayout>

#include "ui/kit/Chip.h"
#include "ui/kit/TextStyle.h"

ModelCategoryFilter::ModelCategoryFilter(ModelCategory selected, QWidget* parent)
    : QScrollArea(parent)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("modelCategoryFilter"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const ModelCategory category : allCases<ModelCategory>()) {
        auto* chip = new Chip(rawValue(category), content);
        chip->setObjectName(QStringLiteral("categoryChip_") + rawValue(category));
        chip->setFont(textStyleFont(TextStyle::subheadline));
        connect(chip, &Chip::clicked, this, [this, category] { setSelectedCategory(category); });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    row->addStretch(1);
    setWidget(content);
    setFixedHeight(content->sizeHint().height());
    setSelectedCategory(selected);
}

void ModelCategoryFilter::setSelectedCategory(ModelCategory category)
{
    const bool changed = category != m_selected;
    m_selected = category;
    const auto categories = allCases<ModelCategory>();
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(categories[i] == category);
    if (changed) emit selectedCategoryChanged(category);
}

Chip* ModelCategoryFilter::chip(ModelCategory category) const
{
    return m_chips.value(allCases<ModelCategory>().indexOf(category));
}
