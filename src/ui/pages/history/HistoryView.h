#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include "history/TranscriptionResult.h"
#include "ui/pages/history/HistoryServices.h"

class HistoryRowView;
namespace platform {
class Ticker;
}
class QComboBox;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class StyledLabel;
class SymbolLabel;

// The History page: the past transcriptions, narrowed by a search of the raw text, in one of
// four orders, with one row selected. Deleting a record or clearing the history saves at
// once; recordings on disk are never touched.
class HistoryView : public QWidget
{
    Q_OBJECT
public:
    enum class SortOrder { newest, oldest, longest, shortest };
    static QString rawValue(SortOrder order);

    explicit HistoryView(const HistoryServices& services, QWidget* parent = nullptr);
    ~HistoryView() override;

    QString searchText() const;
    void setSearchText(const QString& text);
    SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order);
    std::optional<QUuid> selectedId() const { return m_selected; }
    void select(const QUuid& id);

    void deleteResult(const QUuid& id);
    void clearAllHistory();

    // Rows are built a few at a time after the first screen; this builds the rest now.
    void buildAllRows();
    // The rows built so far, in the order shown; empty while the empty state shows.
    QList<HistoryRowView*> rows() const;
    HistoryRowView* row(const QUuid& id) const { return m_rows.value(id); }
    bool showsEmptyState() const;
    QLineEdit* searchField() const { return m_search; }
    QToolButton* clearSearchButton() const { return m_clearSearch; }
    QComboBox* sortPicker() const { return m_sort; }
    QToolButton* clearHistoryButton() const { return m_clearAll; }
    SymbolLabel* emptySymbol() const { return m_emptySymbol; }
    StyledLabel* emptyTitle() const { return m_emptyTitle; }
    StyledLabel* emptyMessage() const { return m_emptyMessage; }

    static bool matchesSearch(const TranscriptionResult& result, const QString& searchText);
    // The records shown: those matching the search, in a stable sort by `order`.
    static QList<TranscriptionResult> filteredResults(
        const QList<TranscriptionResult>& history, const QString& searchText, SortOrder order);

private:
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    void refresh();
    void appendRows(int newRows);
    void checkDay();
    // Tab reaches one row of the list: the one with the focus, else the selected one, else
    // the first. The arrows move from row to row.
    void updateTabStop();
    void moveFocus(const QUuid& from, int key);

    HistoryServices m_services;
    SortOrder m_sortOrder = SortOrder::newest;
    std::optional<QUuid> m_selected;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clearSearch = nullptr;
    QComboBox* m_sort = nullptr;
    QToolButton* m_clearAll = nullptr;
    QStackedWidget* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    // The row Tab reaches in the list, while it is shown.
    std::optional<QUuid> m_tabStop;
    SymbolLabel* m_emptySymbol = nullptr;
    StyledLabel* m_emptyTitle = nullptr;
    StyledLabel* m_emptyMessage = nullptr;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_list = nullptr;
    QHash<QUuid, HistoryRowView*> m_rows;
    QList<HistoryRowView*> m_order;
    // Records still waiting for their rows, in the order shown.
    QList<TranscriptionResult> m_pending;
    quint64 m_buildGeneration = 0;
    // The rows' dates say "Today" and "Yesterday": they follow the day.
    std::unique_ptr<platform::Ticker> m_dayTicker;
    QDate m_today;
};
