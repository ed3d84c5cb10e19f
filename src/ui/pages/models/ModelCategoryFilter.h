#pragma once

#include <QList>
#include <QWidget>

#include "models/ModelCatalogue.h"

class Chip;

// The row of category chips over the model grid, one per category in order; the chosen one
// is filled; the row wraps when the page is narrow. Choosing one is view state only: it is
// never saved.
class ModelCategoryFilter : public QWidget
{
    Q_OBJECT
public:
    explicit ModelCategoryFilter(ModelCategory selected, QWidget* parent = nullptr);

    ModelCategory selectedCategory() const { return m_selected; }
    void setSelectedCategory(ModelCategory category);
    Chip* chip(ModelCategory category) const;

signals:
    void selectedCategoryChanged(ModelCategory category);

private:
    ModelCategory m_selected;
    QList<Chip*> m_chips;
};
