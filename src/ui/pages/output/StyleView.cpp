/*
 * Builds the Output Format page inside a scroll area: a heading, an info note, one OutputStyleCard
 * per WritingStyle, and a card holding three ToggleSettingRows. User input goes straight to
 * UserSettings. A card click calls selectStyle, and each switch's toggled signal calls a settings
 * setter. Nothing is marked locally. The widgets only show what refresh reads back from the
 * settings, and refresh runs once at the end of construction and again on each of the four change
 * signals. Because ToggleSettingRow::setOn blocks the switch's signals, that read-back never
 * writes the value again.
 */
#include "ui/pages/output/StyleView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "settings/UserSettings.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/PageHeading.h"
#include "ui/kit/PageScrollArea.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/pages/output/OutputStyleCard.h"
#include "ui/pages/output/ToggleSettingRow.h"

namespace {

// Wraps a Divider in a holder with a 16 px left margin, so the rule between option rows starts
// indented and runs to the card's edge.
QWidget* leadingDivider(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 0, 0, 0);
    row->addWidget(new Divider(holder));
    return holder;
}

} // namespace

StyleView::StyleView(UserSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("styleView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    // With the bar always shown, the content width stays the same whether or not the page
    // overflows.
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(page);
    QWidget* content = page->content();
    QVBoxLayout* column = page->column();

    column->addLayout(pageheading::titled(
        tr("Output Format"), tr("Choose how Quillmar formats your transcriptions"), content));

    auto* note = new CardFrame(content);
    note->setObjectName(QStringLiteral("aiNote"));
    note->setFill(NamedColor::teal, 0.1);
    note->body()->setContentsMargins(16, 16, 16, 16);
    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(12);
    noteRow->addWidget(new SymbolLabel(QStringLiteral("sparkles"), 22, NamedColor::teal, note));
    auto* noteTexts = new QVBoxLayout;
    noteTexts->setSpacing(4);
    auto* noteTitle = new StyledLabel(
        tr("AI-Enhanced Output"), TextStyle::subheadline, NamedColor::primary, note);
    noteTitle->setWeight(QFont::Medium);
    noteTexts->addWidget(noteTitle);
    auto* noteText = new StyledLabel(
        tr("Your selected style affects the AI Improved version of transcriptions"),
        TextStyle::caption, NamedColor::secondary, note);
    noteText->setWordWrap(true);
    noteTexts->addWidget(noteText);
    noteRow->addLayout(noteTexts, 1);
    note->body()->addLayout(noteRow);
    column->addWidget(note);

    auto* cards = new QVBoxLayout;
    cards->setSpacing(12);
    // One card per entry in the enum's case table, in table order; the raw value is not needed
    // here.
    for (const auto& [style, raw] : EnumCases<WritingStyle>::table) {
        auto* card = new OutputStyleCard(style, content);
        // The init-capture copies the structured binding, which a C++17 lambda cannot capture
        // directly.
        connect(
            card, &OutputStyleCard::clicked, this, [this, style = style] { selectStyle(style); });
        cards->addWidget(card);
        // Kept so refresh can set each card's selected state.
        m_cards.append(card);
    }
    column->addLayout(cards);

    auto* options = new QVBoxLayout;
    options->setSpacing(16);
    options->addWidget(new StyledLabel(
        tr("Additional Options"), TextStyle::headline, NamedColor::primary, content));
    auto* group = new CardFrame(content);
    group->setObjectName(QStringLiteral("optionsGroup"));
    group->body()->setContentsMargins(0, 0, 0, 0);
    group->body()->setSpacing(0);
    m_capitalize = new ToggleSettingRow(
        tr("Capitalize sentences"), tr("Start each sentence with a capital letter"), group);
    m_fillers = new ToggleSettingRow(
        tr("Remove filler words"), tr("Remove \"um\", \"uh\", \"like\", etc."), group);
    m_grammar = new ToggleSettingRow(
        tr("Grammar correction"), tr("Fix common grammar mistakes automatically"), group);
    group->body()->addWidget(m_capitalize);
    // Dividers go only between rows, so two of them separate three rows and none follows the last.
    group->body()->addWidget(leadingDivider(group));
    group->body()->addWidget(m_fillers);
    group->body()->addWidget(leadingDivider(group));
    group->body()->addWidget(m_grammar);
    options->addWidget(group);
    column->addLayout(options);
    column->addStretch(1);

    // Each switch writes its setting directly; the view keeps no copy of these values.
    connect(m_capitalize, &ToggleSettingRow::toggled, &m_settings,
        &UserSettings::setCapitalizeSentences);
    connect(
        m_fillers, &ToggleSettingRow::toggled, &m_settings, &UserSettings::setRemoveFillersWords);
    connect(m_grammar, &ToggleSettingRow::toggled, &m_settings,
        &UserSettings::setEnableGrammarCorrection);
    // A change made elsewhere shows here at once.
    connect(&m_settings, &UserSettings::writingStyleChanged, this, &StyleView::refresh);
    connect(&m_settings, &UserSettings::capitalizeSentencesChanged, this, &StyleView::refresh);
    connect(&m_settings, &UserSettings::removeFillersWordsChanged, this, &StyleView::refresh);
    connect(&m_settings, &UserSettings::enableGrammarCorrectionChanged, this, &StyleView::refresh);
    // Shows the stored values before any change signal arrives.
    refresh();
}

// Compares against the stored setting, not against any card's own state.
bool StyleView::isSelected(WritingStyle style) const
{
    return m_settings.writingStyle() == style;
}

// Only writes the setting. The cards change when writingStyleChanged reaches refresh.
void StyleView::selectStyle(WritingStyle style)
{
    m_settings.setWritingStyle(style);
}

// Re-reads all four settings on any one change. This is cheap, and it keeps every card and switch
// consistent with the store.
void StyleView::refresh()
{
    for (OutputStyleCard* card : std::as_const(m_cards))
        card->setSelected(isSelected(card->style()));
    m_capitalize->setOn(m_settings.capitalizeSentences());
    m_fillers->setOn(m_settings.removeFillersWords());
    m_grammar->setOn(m_settings.enableGrammarCorrection());
}
