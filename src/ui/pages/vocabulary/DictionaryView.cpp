/*
 * Builds the Vocabulary page and keeps it in step with DictionaryService. refresh is the hub. It
 * runs on search edits, on the store's wordsChanged and on category selection, and it updates the
 * count, rebuilds the category chips, filters and sorts the entries, then shows either the list or
 * an empty state. List actions arrive as row positions and are mapped back to entries of the
 * current filtered list. Add and edit go through sheets tracked in m_sheet whose callbacks call
 * the store.
 */
#include "ui/pages/vocabulary/DictionaryView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "dictation/DictionaryService.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Chip.h"
#include "ui/kit/FlowLayout.h"
#include "ui/kit/Divider.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/PageHeading.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/RowListView.h"
#include "ui/kit/SearchField.h"
#include "ui/kit/StyledLabel.h"
#include "ui/pages/vocabulary/AddDictionaryWordSheet.h"
#include "ui/pages/vocabulary/EditDictionaryWordSheet.h"
#include "ui/pages/vocabulary/WordCategoryText.h"

namespace {

// One inset shared by the intro card, chip row, search field and rule so their edges line up.
constexpr int kWordListInset = 16;

// A row of chips that wraps onto more rows when the page is narrow; its height follows.
FlowLayout* chipFlow(QWidget* row, QMargins margins)
{
    auto* flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(margins);
    return flow;
}

// The sort key: the word's scalars after canonical composition, compared without locale.
QList<uint> sortKey(const QString& word)
{
    // Composing first makes a precomposed and a decomposed accented word sort the same. Comparing
    // raw code points puts capitals first: "Zebra" sorts before "apple".
    return word.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

DictionaryView::DictionaryView(DictionaryService& dictionary, QWidget* parent)
    : QWidget(parent)
    , m_dictionary(dictionary)
{
    setObjectName(QStringLiteral("dictionaryView"));
    setBackgroundRole(QPalette::Window);
    // The page fills its own background with the Window colour.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const auto header = pageheading::listHeader(tr("My Vocabulary"), tr("Add Word"), this);
    m_count = header.count;
    m_count->setObjectName(QStringLiteral("wordCount"));
    m_addButton = header.button;
    m_addButton->setObjectName(QStringLiteral("addWordButton"));
    column->addLayout(header.layout);
    connect(m_addButton, &QPushButton::clicked, this, &DictionaryView::showAddSheet);

    auto* infoHolder = new QHBoxLayout;
    infoHolder->setContentsMargins(kWordListInset, 0, kWordListInset, 0);
    auto* info = CardFrame::intro(QStringLiteral("waveform.badge.plus"), NamedColor::accent,
        tr("Teach Quillmar your words"),
        tr("Add names, technical terms, brand names, or create auto-corrections for commonly "
           "misheard words. These help Quillmar transcribe more accurately."),
        this);
    info->setObjectName(QStringLiteral("vocabularyInfoCard"));
    auto* examples = new QWidget(info);
    examples->setObjectName(QStringLiteral("vocabularyExamples"));
    auto* exampleRow = chipFlow(examples, QMargins());
    for (const QString& text :
        { QStringLiteral("Kubernetes"), LinuxWording::text(u"mackbook → MacBook"),
            QStringLiteral("Dr. Patel"), QStringLiteral("GraphQL"), QStringLiteral("AI/ML") }) {
        auto* chip = new Chip(text, examples);
        chip->setOutlined(true);
        exampleRow->addWidget(chip);
        m_examples.append(chip);
    }
    info->body()->addWidget(examples);
    infoHolder->addWidget(info);
    column->addLayout(infoHolder);

    auto* chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("categoryChips"));
    m_chipRow = chipFlow(chips, QMargins(kWordListInset, 8, kWordListInset, 8));
    column->addWidget(chips);

    auto* searchHolder = new QHBoxLayout;
    searchHolder->setContentsMargins(kWordListInset, 0, kWordListInset, 8);
    m_search = new SearchField(tr("Search vocabulary..."), this);
    searchHolder->addWidget(m_search);
    column->addLayout(searchHolder);
    // Every edit of the search text refilters at once.
    connect(m_search, &SearchField::textChanged, this, &DictionaryView::refresh);

    // The rule over the list ends where the rows' own rules do.
    auto* rule = new Divider(this);
    rule->setContentsMargins(kWordListInset, 0, kWordListInset, 0);
    column->addWidget(rule);

    m_stack = new QStackedWidget(this);
    m_list = new RowListView(m_stack);
    m_list->setObjectName(QStringLiteral("wordList"));
    // The list paints rows from m_rows, and refresh keeps m_rows' words and the list's row count
    // in step.
    m_list->setRowPainter(&m_rows);
    m_empty = new EmptyStateView(QString(), QString(), QString(), m_stack);
    m_empty->setObjectName(QStringLiteral("vocabularyEmptyState"));
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    connect(m_list, &RowListView::editRequested, this,
        [this](int row) { editWord(m_rows.words().value(row)); });
    connect(m_list, &RowListView::toggleRequested, this,
        [this](int row) { toggleEnabled(m_rows.words().value(row)); });
    connect(m_list, &RowListView::deleteRequested, this, &DictionaryView::deleteWords);
    // Store changes redraw the page. The add, edit, toggle and delete paths rely on this and do
    // not call refresh themselves.
    connect(&m_dictionary, &DictionaryService::wordsChanged, this, &DictionaryView::refresh);
    refresh();
}

QString DictionaryView::searchText() const
{
    return m_search->text();
}

void DictionaryView::setSearchText(const QString& text)
{
    m_search->setText(text);
}

void DictionaryView::setSelectedCategory(std::optional<WordCategory> category)
{
    m_selectedCategory = category;
    refresh();
}

bool DictionaryView::matchesSearch(const DictionaryWord& entry) const
{
    const QString search = m_search->text();
    // An empty search matches every entry because every string contains the empty string. The
    // sounds-like text is checked only when present.
    if (entry.word.contains(search, Qt::CaseInsensitive)) return true;
    return entry.soundsLike && entry.soundsLike->contains(search, Qt::CaseInsensitive);
}

QList<DictionaryWord> DictionaryView::filteredWords() const
{
    // Each word's key is computed once and carried with its entry through the sort.
    QList<std::pair<QList<uint>, DictionaryWord>> kept;
    const bool searching = !m_search->text().isEmpty();
    for (const DictionaryWord& entry : m_dictionary.words()) {
        if (m_selectedCategory && entry.category != *m_selectedCategory) continue;
        if (searching && !matchesSearch(entry)) continue;
        kept.append({ sortKey(entry.word), entry });
    }
    std::stable_sort(
        kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<DictionaryWord> result;
    result.reserve(kept.size());
    for (auto& [key, entry] : kept)
        result.append(std::move(entry));
    return result;
}

void DictionaryView::deleteWords(const QList<int>& positions)
{
    // Every position names the row shown there before anything is removed.
    const QList<DictionaryWord> shown = filteredWords();
    QList<QUuid> ids;
    for (const int position : positions)
        if (position >= 0 && position < shown.size()) ids.append(shown.at(position).id);
    for (const QUuid& id : ids) {
        // Each pass re-reads the store, so it removes from the list the previous pass already
        // saved.
        QList<DictionaryWord> words = m_dictionary.words();
        words.removeIf([&id](const DictionaryWord& entry) { return entry.id == id; });
        m_dictionary.setWords(words);
        m_dictionary.saveLater();
    }
}

void DictionaryView::editWord(const DictionaryWord& entry)
{
    // The sheet's callback sends the changed entry to the store's updateWord.
    EditorSheet::present(m_sheet,
        new EditDictionaryWordSheet(
            entry, [this](const DictionaryWord& changed) { m_dictionary.updateWord(changed); },
            this));
}

void DictionaryView::toggleEnabled(const DictionaryWord& entry)
{
    // The store does the flip; the view's rows change only when the page redraws.
    m_dictionary.toggleWord(entry);
}

void DictionaryView::showAddSheet()
{
    EditorSheet::present(m_sheet,
        new AddDictionaryWordSheet(
            [this](const QString& word, const std::optional<QString>& soundsLike,
                WordCategory category) { m_dictionary.addWord(word, soundsLike, category); },
            this));
}

bool DictionaryView::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

void DictionaryView::refresh()
{
    // The count covers every word, not just those shown, so a search that hides all rows still
    // reads, for example, "3 words".
    m_count->setText(tr("%1 words").arg(m_dictionary.words().size()));
    rebuildChips();
    const QList<DictionaryWord> shown = filteredWords();
    m_rows.setWords(shown);
    m_list->setRowCount(int(shown.size()));
    if (shown.isEmpty()) {
        // An empty list under an active search or category means "No Results". With neither, the
        // vocabulary itself is empty.
        const bool filtering = !m_search->text().isEmpty() || m_selectedCategory;
        if (filtering)
            m_empty->setContent(QStringLiteral("magnifyingglass"), tr("No Results"),
                tr("Try a different search term or category"));
        else
            m_empty->setContent(QStringLiteral("character.book.closed"),
                tr("Your Vocabulary is Empty"),
                tr("Add words that Quillmar should recognize correctly"));
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_stack->setCurrentWidget(m_list);
    }
}

void DictionaryView::rebuildChips()
{
    // Later: a chip's own click may be what rebuilds them.
    for (Chip* chip : std::as_const(m_chips)) {
        m_chipRow->removeWidget(chip);
        // Hiding makes the old chips vanish at once, though their deletion waits for the event
        // loop.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    QWidget* row = m_chipRow->parentWidget();
    const auto addChip = [&](const QString& title, qlonglong count, bool selected,
                             std::optional<WordCategory> category) {
        auto* chip = new Chip(title, row);
        chip->setCount(count);
        chip->setSelected(selected);
        connect(chip, &Chip::clicked, this, [this, category] { setSelectedCategory(category); });
        // Inserting at the current chip count keeps chips in creation order at the front of the
        // flow.
        m_chipRow->insertWidget(int(m_chips.size()), chip);
        m_chips.append(chip);
    };
    // "All" counts every word and is selected whenever no category is.
    addChip(tr("All"), m_dictionary.words().size(), !m_selectedCategory, std::nullopt);
    for (const auto& [category, raw] : EnumCases<WordCategory>::table) {
        const auto count = m_dictionary.words(category).size();
        // A category with no words gets no chip. If the selected category empties, the selection
        // stays even though its chip is gone.
        if (count == 0) continue;
        addChip(
            wordcategory::displayName(category), count, m_selectedCategory == category, category);
    }
}
