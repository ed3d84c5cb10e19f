/*
 * Shows one chip per ModelCategory, in allCases() order, in a wrapping flow layout, and keeps the
 * chip of the chosen category selected. m_chips[i] always belongs to allCases()[i];
 * setSelectedCategory() and chip() both rely on that pairing.
 */
#include "ui/pages/models/ModelCategoryFilter.h"

#include "ui/kit/Chip.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/TextStyle.h"

ModelCategoryFilter::ModelCategoryFilter(ModelCategory selected, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("modelCategoryFilter"));
    auto* row = new FlowLayout(this, 8, 8);
    for (const ModelCategory category : allCases<ModelCategory>()) {
        auto* chip = new Chip(rawValue(category), this);
        chip->setObjectName(QStringLiteral("categoryChip_") + rawValue(category));
        chip->setFont(textStyleFont(TextStyle::subheadline));
        // A click goes through setSelectedCategory(), the same path as a call from outside.
        connect(chip, &Chip::clicked, this, [this, category] { setSelectedCategory(category); });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    setSelectedCategory(selected);
}

void ModelCategoryFilter::setSelectedCategory(ModelCategory category)
{
    // The signal fires only on a real change, so the constructor's call stays silent and clicking
    // the chosen chip again only reasserts its state.
    const bool changed = category != m_selected;
    m_selected = category;
    const auto categories = allCases<ModelCategory>();
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(categories[i] == category);
    if (changed) emit selectedCategoryChanged(category);
}

Chip* ModelCategoryFilter::chip(ModelCategory category) const
{
    // An unknown category gives index -1, and QList::value() returns nullptr for an index out of
    // range.
    return m_chips.value(allCases<ModelCategory>().indexOf(category));
}
