#pragma once

#include <QList>
#include <QWidget>

#include "models/ModelCatalogue.h"

class DictationControl;
class ModelCard;
class QGridLayout;
class QVBoxLayout;
class UserSettings;

// "Available Models": the variants of the chosen category in two columns. Choosing a card
// makes its variant the selected model and starts loading it at once.
class ModelsGridSection : public QWidget
{
    Q_OBJECT
public:
    ModelsGridSection(DictationControl& dictation, UserSettings& settings, ModelCategory category,
        QWidget* parent = nullptr);

    void setCategory(ModelCategory category);
    const QList<ModelCard*>& cards() const { return m_cards; }
    ModelCard* card(WhisperModelVariant variant) const;
    void selectModel(WhisperModelVariant variant);

private:
    void rebuild();
    void refresh();

    DictationControl& m_dictation;
    UserSettings& m_settings;
    ModelCategory m_category;
    QVBoxLayout* m_column;
    QWidget* m_gridHolder = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<ModelCard*> m_cards;
};
