#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/kit/EditorSheet.h"
#include "dictation/QuickPhrase.h"
#include "ui/pages/shortcuts/TextShortcutRow.h"

class EmptyStateView;
class ProminentButton;
class QStackedWidget;
class QuickPhrasesService;
class RowListView;
class SearchField;
class StyledLabel;

// The Text Shortcuts page: the spoken triggers and what they expand to, searchable, each
// switchable, editable in a sheet and deletable; five samples to start from when the list is
// empty. Deleting removes the shown rows from the store's list, one write per shortcut.
class QuickPhrasesView : public QWidget
{
    Q_OBJECT
public:
    struct Sample
    {
        QString trigger;
        QString replacement;
    };
    static const QList<Sample>& sampleShortcutExamples();

    explicit QuickPhrasesView(QuickPhrasesService& phrases, QWidget* parent = nullptr);

    QList<QuickPhrase> filteredPhrases() const;
    bool matchesSearch(const QuickPhrase& phrase) const;
    void deletePhrases(const QList<int>& positions);
    void addSampleShortcuts();
    void editPhrase(const QuickPhrase& phrase);
    void toggleEnabled(const QuickPhrase& phrase);
    void showAddSheet();

    QString searchText() const;
    void setSearchText(const QString& text);

    // "1 shortcut", "2 shortcuts"; empty with none.
    static QString countText(qsizetype count);

    StyledLabel* countLabel() const { return m_count; }
    ProminentButton* newButton() const { return m_newButton; }
    SearchField* searchField() const { return m_search; }
    RowListView* list() const { return m_list; }
    EmptyStateView* emptyState() const { return m_empty; }
    bool showsEmptyState() const;
    EditorSheet* sheet() const { return m_sheet; }

private:
    void refresh();

    QuickPhrasesService& m_phrases;
    TextShortcutRow m_rows;
    StyledLabel* m_count;
    ProminentButton* m_newButton;
    SearchField* m_search;
    QStackedWidget* m_stack;
    RowListView* m_list;
    EmptyStateView* m_empty;
    QPointer<EditorSheet> m_sheet;
};
