/*
 * Shows the chosen category's variants as ModelCards in a two-column grid and keeps their flags in
 * step with the controller and settings. rebuild() replaces the whole grid when the category
 * changes; refresh() only recomputes each card's flags. Clicking a selectable card calls
 * selectModel(), which writes the selection and starts a load; the change signals then come back
 * through refresh().
 */
#include "ui/pages/models/ModelsGridSection.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "dictation/DictationControl.h"
#include "settings/UserSettings.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/models/ModelCard.h"

ModelsGridSection::ModelsGridSection(
    DictationControl& dictation, UserSettings& settings, ModelCategory category, QWidget* parent)
    : QWidget(parent)
    , m_dictation(dictation)
    , m_settings(settings)
    , m_category(category)
{
    setObjectName(QStringLiteral("modelsGridSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new StyledLabel(
        QStringLiteral("Available Models"), TextStyle::headline, NamedColor::primary, this));
    // Kept so that rebuild() can add each new grid below the heading.
    m_column = column;

    connect(
        &m_dictation, &DictationControl::isModelLoadingChanged, this, &ModelsGridSection::refresh);
    connect(
        &m_dictation, &DictationControl::speechServiceChanged, this, &ModelsGridSection::refresh);
    connect(&m_settings, &UserSettings::selectedModelChanged, this, &ModelsGridSection::refresh);
    rebuild();
}

void ModelsGridSection::setCategory(ModelCategory category)
{
    // The same category keeps the cards as they are, with no rebuild.
    if (category == m_category) return;
    m_category = category;
    rebuild();
}

ModelCard* ModelsGridSection::card(WhisperModelVariant variant) const
{
    for (auto* card : m_cards)
        if (card->variant() == variant) return card;
    return nullptr;
}

void ModelsGridSection::selectModel(WhisperModelVariant variant)
{
    // Writes the choice, then asks the controller to load; the cards change only when the signals
    // come back.
    m_settings.setSelectedModel(variant);
    m_dictation.startModelLoad();
}

void ModelsGridSection::rebuild()
{
    // A fresh grid: a grid layout keeps the rows it once had.
    delete m_gridHolder;
    // Deleting the holder also deletes its cards and layout, so the list must drop its pointers
    // before new cards are added; on the first call the holder is null and delete does nothing.
    m_cards.clear();
    m_gridHolder = new QWidget(this);
    m_gridHolder->setObjectName(QStringLiteral("modelGrid"));
    m_grid = new QGridLayout(m_gridHolder);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(12);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    m_column->addWidget(m_gridHolder);
    const auto variants = models(m_category);
    for (qsizetype i = 0; i < variants.size(); ++i) {
        auto* card = new ModelCard(variants[i], m_gridHolder);
        const WhisperModelVariant variant = variants[i];
        // A key press on a card that had the focus when a load began is no choice either.
        connect(card, &ModelCard::clicked, this, [this, card, variant] {
            if (card->isSelectable()) selectModel(variant);
        });
        // Both cards of a row take the row's height.
        m_grid->addWidget(card, int(i / 2), int(i % 2));
        m_cards.append(card);
    }
    // New cards start with empty flags, so they are set at once.
    refresh();
}

void ModelsGridSection::refresh()
{
    // Each card's flags come from the same values, read fresh on each call.
    for (auto* card : std::as_const(m_cards))
        card->setFlags(ModelCard::flags(card->variant(), m_settings.selectedModel(),
            m_dictation.isReady(), m_dictation.isModelLoading(), m_dictation.loadedModel()));
}
