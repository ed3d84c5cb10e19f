#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "ui/kit/EditorSheet.h"
#include "dictation/DictionaryWord.h"
#include "ui/pages/vocabulary/DictionaryWordRow.h"

class Chip;
class DictionaryService;
class EmptyStateView;
class FlowLayout;
class QStackedWidget;
class ProminentButton;
class RowListView;
class SearchField;
class StyledLabel;

// The Vocabulary page: the user's words and auto-corrections, narrowed by category chips and
// a search, sorted by word. Adding, editing and switching go through the store; deleting
// removes the shown rows from the store's list and writes the list once per entry.
class DictionaryView : public QWidget
{
    Q_OBJECT
public:
    explicit DictionaryView(DictionaryService& dictionary, QWidget* parent = nullptr);

    QList<DictionaryWord> filteredWords() const;
    bool matchesSearch(const DictionaryWord& entry) const;
    void deleteWords(const QList<int>& positions);
    void editWord(const DictionaryWord& entry);
    void toggleEnabled(const DictionaryWord& entry);
    void showAddSheet();

    QString searchText() const;
    void setSearchText(const QString& text);
    std::optional<WordCategory> selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(std::optional<WordCategory> category);

    StyledLabel* countLabel() const { return m_count; }
    ProminentButton* addButton() const { return m_addButton; }
    QList<Chip*> exampleChips() const { return m_examples; }
    // "All" first, then one chip per category that has entries.
    QList<Chip*> categoryChips() const { return m_chips; }
    SearchField* searchField() const { return m_search; }
    RowListView* list() const { return m_list; }
    EmptyStateView* emptyState() const { return m_empty; }
    bool showsEmptyState() const;
    // The open add or edit sheet, if any.
    EditorSheet* sheet() const { return m_sheet; }

private:
    void refresh();
    void rebuildChips();

    DictionaryService& m_dictionary;
    std::optional<WordCategory> m_selectedCategory;
    DictionaryWordRow m_rows;
    StyledLabel* m_count;
    ProminentButton* m_addButton;
    QList<Chip*> m_examples;
    FlowLayout* m_chipRow;
    QList<Chip*> m_chips;
    SearchField* m_search;
    QStackedWidget* m_stack;
    RowListView* m_list;
    EmptyStateView* m_empty;
    QPointer<EditorSheet> m_sheet;
};
