#pragma once

#include <QWidget>

#include "models/ModelCatalogue.h"

class CurrentModelSection;
class DictationControl;
class ModelCategoryFilter;
class ModelsGridSection;
class UserSettings;

// The Models page: the current model, the category chips and the grid of model variants.
// The chosen category is its only state; everything else comes from the view model and the
// settings.
class ModelsLibraryView : public QWidget
{
    Q_OBJECT
public:
    ModelsLibraryView(DictationControl& dictation, UserSettings& settings,
        ModelCategory category = ModelCategory::all, QWidget* parent = nullptr);

    ModelCategory selectedCategory() const;
    CurrentModelSection* currentModelSection() const { return m_current; }
    ModelCategoryFilter* categoryFilter() const { return m_filter; }
    ModelsGridSection* gridSection() const { return m_grid; }

private:
    CurrentModelSection* m_current;
    ModelCategoryFilter* m_filter;
    ModelsGridSection* m_grid;
};
