/*
 * Shows the phrases held by QuickPhrasesService as a searchable list. Search edits and the
 * service's phrasesChanged both run refresh. refresh filters the phrases, gives them to m_rows
 * (the painter RowListView draws with), sets the row count, and switches the stack between the
 * list and the empty state. Row actions arrive as positions in that filtered list and are resolved
 * back to phrases before any write. All writes go through the service. Add and edit sheets are
 * shown through EditorSheet::present with m_sheet.
 */
#include "ui/pages/shortcuts/QuickPhrasesView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "dictation/QuickPhrasesService.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Divider.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/PageHeading.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/RowListView.h"
#include "ui/kit/SearchField.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/shortcuts/AddShortcutSheet.h"
#include "ui/pages/shortcuts/EditShortcutSheet.h"

namespace {

// Shared by the info card, the search field and the rule over the list, so their edges line up.
constexpr int kPhraseListInset = 16;

// Lowercases and applies NFC composition, so "My Email" and "my email" compare equal, and so do
// composed and decomposed forms of the same accented letter.
QString foldedTrigger(const QString& trigger)
{
    return trigger.toLower().normalized(QString::NormalizationForm_C);
}

} // namespace

// Built once as a function-local static, and shared by every caller.
const QList<QuickPhrasesView::Sample>& QuickPhrasesView::sampleShortcutExamples()
{
    // Reserved example values: they end up in the user's text.
    static const QList<Sample> samples {
        { QStringLiteral("my email"), QStringLiteral("you@example.com") },
        { QStringLiteral("my phone"), QStringLiteral("+1 (202) 555-0143") },
        { QStringLiteral("thanks email"),
            QStringLiteral("Thank you for reaching out! I'll review this and get back to you "
                           "shortly.") },
        { QStringLiteral("meeting link"), QStringLiteral("https://meet.example.com/your-room") },
        { QStringLiteral("signature"),
            QStringLiteral("Best regards,\nAlex Morgan\nProduct Manager") },
    };
    return samples;
}

QuickPhrasesView::QuickPhrasesView(QuickPhrasesService& phrases, QWidget* parent)
    : QWidget(parent)
    , m_phrases(phrases)
{
    setObjectName(QStringLiteral("quickPhrasesView"));
    setBackgroundRole(QPalette::Window);
    // Fills the view's background with the palette's Window color instead of leaving it
    // transparent.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header supplies the layout, the count label and the New Shortcut button.
    const auto header = pageheading::listHeader(tr("Text Shortcuts"), tr("New Shortcut"), this);
    m_count = header.count;
    m_count->setObjectName(QStringLiteral("shortcutCount"));
    m_newButton = header.button;
    m_newButton->setObjectName(QStringLiteral("newShortcutButton"));
    column->addLayout(header.layout);
    connect(m_newButton, &QPushButton::clicked, this, &QuickPhrasesView::showAddSheet);

    auto* infoHolder = new QHBoxLayout;
    infoHolder->setContentsMargins(kPhraseListInset, 0, kPhraseListInset, 0);
    auto* info = CardFrame::intro(QStringLiteral("bolt.fill"), NamedColor::yellow,
        tr("Speak less, say more"),
        tr("Create shortcuts for things you say all the time. Say the trigger phrase and "
           "Quillmar automatically expands it to the full text."),
        this);
    info->setObjectName(QStringLiteral("shortcutsInfoCard"));
    // One line that wraps between the examples: no-break spaces and word joiners keep each
    // example whole, a quoted trigger phrase above all.
    QString examples
        = QStringList { tr("Examples:"), QStringLiteral("\"my email\" → you@example.com"),
              QStringLiteral("\"meeting link\" → https://meet.example.com/...") }
              .join(QStringLiteral("   "));
    // quoted flips at each '"'. In "\"my email\" → ..." the space inside the quotes becomes
    // U+00A0, and the spaces outside stay ordinary.
    bool quoted = false;
    for (QChar& c : examples) {
        if (c == u'"') quoted = !quoted;
        if (quoted && c == u' ') c = QChar(0x00a0);
    }
    // The arrow's surrounding spaces become no-break, and each '/' gets a word joiner after it, so
    // a line cannot break right after a slash.
    examples.replace(QStringLiteral(" → "), QStringLiteral("\u00a0→\u00a0"))
        .replace(QStringLiteral("/"), QStringLiteral("/\u2060"));
    auto* examplesLabel
        = new StyledLabel(examples, TextStyle::caption, NamedColor::secondary, info);
    examplesLabel->setObjectName(QStringLiteral("shortcutExamples"));
    examplesLabel->setWordWrap(true);
    info->body()->addWidget(examplesLabel);
    infoHolder->addWidget(info);
    column->addLayout(infoHolder);

    auto* searchHolder = new QHBoxLayout;
    searchHolder->setContentsMargins(
        kPhraseListInset, kPhraseListInset, kPhraseListInset, kPhraseListInset);
    m_search = new SearchField(tr("Search shortcuts..."), this);
    searchHolder->addWidget(m_search);
    column->addLayout(searchHolder);
    // Every keystroke in the search field refilters the list.
    connect(m_search, &SearchField::textChanged, this, &QuickPhrasesView::refresh);

    // The rule over the list ends where the rows' own rules do.
    auto* rule = new Divider(this);
    rule->setContentsMargins(kPhraseListInset, 0, kPhraseListInset, 0);
    column->addWidget(rule);

    m_stack = new QStackedWidget(this);
    m_list = new RowListView(m_stack);
    m_list->setObjectName(QStringLiteral("shortcutList"));
    // The list asks m_rows for row heights and painting; refresh keeps m_rows in step with the row
    // count.
    m_list->setRowPainter(&m_rows);
    m_empty = new EmptyStateView(QString(), QString(), QString(), m_stack);
    m_empty->setObjectName(QStringLiteral("shortcutsEmptyState"));
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
    // Only reachable from the empty state; refresh gives the button no label while a search is
    // active.
    connect(m_empty->actionButton(), &QPushButton::clicked, this,
        &QuickPhrasesView::addSampleShortcuts);

    // QList::value returns a default-constructed QuickPhrase for a row outside the list.
    connect(m_list, &RowListView::editRequested, this,
        [this](int row) { editPhrase(m_rows.phrases().value(row)); });
    connect(m_list, &RowListView::toggleRequested, this,
        [this](int row) { toggleEnabled(m_rows.phrases().value(row)); });
    connect(m_list, &RowListView::deleteRequested, this, &QuickPhrasesView::deletePhrases);
    connect(&m_phrases, &QuickPhrasesService::phrasesChanged, this, &QuickPhrasesView::refresh);
    refresh();
}

QString QuickPhrasesView::countText(qsizetype count)
{
    if (count == 0) return {};
    // Example: 1 gives "1 shortcut", 7 gives "7 shortcuts".
    return count == 1 ? tr("%1 shortcut").arg(count) : tr("%1 shortcuts").arg(count);
}

QString QuickPhrasesView::searchText() const
{
    return m_search->text();
}

void QuickPhrasesView::setSearchText(const QString& text)
{
    m_search->setText(text);
}

// Case-insensitive substring match on either the trigger or the replacement. An empty search
// matches every phrase.
bool QuickPhrasesView::matchesSearch(const QuickPhrase& phrase) const
{
    const QString search = m_search->text();
    return phrase.trigger.contains(search, Qt::CaseInsensitive)
        || phrase.replacement.contains(search, Qt::CaseInsensitive);
}

QList<QuickPhrase> QuickPhrasesView::filteredPhrases() const
{
    // With no search text, the service's list is returned unfiltered.
    if (m_search->text().isEmpty()) return m_phrases.phrases();
    QList<QuickPhrase> result;
    for (const QuickPhrase& phrase : m_phrases.phrases())
        if (matchesSearch(phrase)) result.append(phrase);
    return result;
}

void QuickPhrasesView::deletePhrases(const QList<int>& positions)
{
    // Every position names the row shown there before anything is removed.
    const QList<QuickPhrase> shown = filteredPhrases();
    // Positions are turned into ids first, because each removal shifts the positions after it.
    // Example: shown [A, B, C] with positions {0, 2} gives the ids of A and C. A position out of
    // range is skipped.
    QList<QUuid> ids;
    for (const int position : positions)
        if (position >= 0 && position < shown.size()) ids.append(shown.at(position).id);
    for (const QUuid& id : ids) {
        // The list is re-read from the service on each pass, so each write starts from the store's
        // current state.
        QList<QuickPhrase> phrases = m_phrases.phrases();
        phrases.removeIf([&id](const QuickPhrase& phrase) { return phrase.id == id; });
        m_phrases.setPhrases(phrases);
        m_phrases.saveLater();
    }
}

void QuickPhrasesView::addSampleShortcuts()
{
    // A sample is skipped when any stored trigger folds to the same text. Example: a stored "My
    // Email" blocks the sample "my email". The store is read again for each sample.
    for (const Sample& sample : sampleShortcutExamples()) {
        const QString folded = foldedTrigger(sample.trigger);
        const auto& stored = m_phrases.phrases();
        const bool taken
            = std::any_of(stored.begin(), stored.end(), [&folded](const QuickPhrase& phrase) {
                  return foldedTrigger(phrase.trigger) == folded;
              });
        if (!taken) m_phrases.addPhrase(sample.trigger, sample.replacement, std::nullopt);
    }
}

void QuickPhrasesView::editPhrase(const QuickPhrase& phrase)
{
    // The callback passes the edited copy to the service; the view itself changes nothing.
    EditorSheet::present(m_sheet,
        new EditShortcutSheet(
            phrase, [this](const QuickPhrase& changed) { m_phrases.updatePhrase(changed); }, this));
}

void QuickPhrasesView::toggleEnabled(const QuickPhrase& phrase)
{
    m_phrases.togglePhrase(phrase);
}

void QuickPhrasesView::showAddSheet()
{
    EditorSheet::present(m_sheet,
        new AddShortcutSheet(
            [this](const QString& trigger, const QString& expansion) {
                m_phrases.addPhrase(trigger, expansion, std::nullopt);
            },
            this));
}

bool QuickPhrasesView::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void QuickPhrasesView::refresh()
{
    // The count shows the total stored, not the number matching the search. Example: 3 stored with
    // 1 shown still reads "3 shortcuts".
    const qsizetype total = m_phrases.phrases().size();
    m_count->setText(countText(total));
    m_count->setVisible(total > 0);
    const QList<QuickPhrase> shown = filteredPhrases();
    m_rows.setPhrases(shown);
    m_list->setRowCount(int(shown.size()));
    if (shown.isEmpty()) {
        // Example: 3 phrases and the search "zzz" give an empty list while searching, so the view
        // shows "No Results" with no sample action.
        const bool searching = !m_search->text().isEmpty();
        if (searching)
            m_empty->setContent(QStringLiteral("magnifyingglass"), tr("No Results"),
                tr("Try a different search term"));
        else
            m_empty->setContent(QStringLiteral("bolt.badge.plus"), tr("No Shortcuts Yet"),
                tr("Create shortcuts to expand common phrases automatically"));
        m_empty->setAction(searching ? QString() : tr("Add Sample Shortcuts"));
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}
