/*
 * Stacks the current-model section, the category chips and the model grid in one scrolling page
 * column, all three sharing the same controller and settings. The filter and the grid start from
 * the same category; after that, the filter's change signal is their only link, calling
 * setCategory() on the grid.
 */
#include "ui/pages/models/ModelsLibraryView.h"

#include <QVBoxLayout>

#include "ui/kit/PageScrollArea.h"
#include "ui/pages/models/CurrentModelSection.h"
#include "ui/pages/models/ModelCategoryFilter.h"
#include "ui/pages/models/ModelsGridSection.h"

ModelsLibraryView::ModelsLibraryView(
    DictationControl& dictation, UserSettings& settings, ModelCategory category, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("modelsLibraryView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    layout->addWidget(page);
    m_current = new CurrentModelSection(dictation, settings, page->content());
    m_filter = new ModelCategoryFilter(category, page->content());
    m_grid = new ModelsGridSection(dictation, settings, category, page->content());
    page->column()->addWidget(m_current);
    page->column()->addWidget(m_filter);
    page->column()->addWidget(m_grid);
    // The stretch keeps the sections at the top when they are shorter than the page.
    page->column()->addStretch(1);
    connect(m_filter, &ModelCategoryFilter::selectedCategoryChanged, m_grid,
        &ModelsGridSection::setCategory);
}

ModelCategory ModelsLibraryView::selectedCategory() const
{
    // The filter holds the category; the grid follows it through the signal.
    return m_filter->selectedCategory();
}
