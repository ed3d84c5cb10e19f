/*
 * Builds the History page: a header with search, sort picker and clear button, then a stack that
 * shows either an empty state or the scrolled list of rows. refresh() is the single path from the
 * dictation control's history to the screen: it filters and sorts the records, keeps the rows
 * whose records remain, discards the others and queues the shown records in m_pending.
 * appendRows() then builds rows a batch at a time, posting itself again through a zero-delay timer
 * tagged with m_buildGeneration, so a later refresh or buildAllRows cancels stale batches. m_rows
 * maps record ids to rows, m_order holds the placed rows in display order, and updateTabStop keeps
 * at most one of them reachable by Tab. A one-minute ticker re-dates the rows when the day
 * changes.
 */
#include "ui/pages/history/HistoryView.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/LinuxWording.h"
#include "dictation/DictationControl.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/kit/Divider.h"
#include "ui/kit/SearchField.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"
#include "ui/pages/history/HistoryRowView.h"

namespace {

// Enough rows for a tall window's first screen, built before the page first paints.
constexpr int kFirstBatch = 8;
// Rows built on each later turn of the event loop, kept small so each turn stays short.
constexpr int kLaterBatch = 6;

// The picker's item order: an index from the combo box maps to a SortOrder through this list, and
// setSortOrder maps back with indexOf, so the two must stay in step.
const QList<HistoryView::SortOrder> kSortOrders { HistoryView::SortOrder::newest,
    HistoryView::SortOrder::oldest, HistoryView::SortOrder::longest,
    HistoryView::SortOrder::shortest };

} // namespace

QString HistoryView::rawValue(SortOrder order)
{
    switch (order) {
    case SortOrder::newest:
        return QStringLiteral("Newest First");
    case SortOrder::oldest:
        return QStringLiteral("Oldest First");
    case SortOrder::longest:
        return QStringLiteral("Longest First");
    case SortOrder::shortest:
        return QStringLiteral("Shortest First");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

HistoryView::HistoryView(const HistoryServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("historyView"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::color(NamedColor::windowBackground, palette()));
    setPalette(background);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    // The rule under the search ends where the search row does.
    auto* rule = new Divider(this);
    rule->setContentsMargins(16, 0, 16, 0);
    column->addWidget(rule);

    m_stack = new QStackedWidget(this);
    // Index 0 of the stack is the empty state and index 1 the list; showsEmptyState, refresh and
    // the shortcut handler below depend on that order.
    m_stack->addWidget(buildEmptyState());
    auto* scroll = new QScrollArea(m_stack);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("historyList"));
    // Tab goes to a row, not to the list around them, which drew no focus: an invisible stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content widget follows the viewport's width, which appendRows reads to size new rows;
    // with horizontal scrolling off, rows wrap rather than widen.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listContent = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listContent);
    m_list->setContentsMargins(12, 8, 12, 8);
    m_list->setSpacing(6);
    scroll->setWidget(m_listContent);
    // Both are transparent, so the window colour set above shows behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    m_listContent->setAutoFillBackground(false);
    m_stack->addWidget(scroll);
    column->addWidget(m_stack, 1);

    connect(&m_services.dictation, &DictationControl::transcriptionHistoryChanged, this,
        &HistoryView::refresh);
    // Only the empty page names the shortcut.
    connect(&m_services.dictation, &DictationControl::mainShortcutChanged, this, [this] {
        if (m_stack->currentIndex() == 0) refresh();
    });
    // The first refresh needs only the dictation control and the widgets built above, not the
    // ticker.
    refresh();

    // checkDay compares each tick's date with this one, so only a real change of day re-dates the
    // rows.
    m_today = m_services.clock.now().date();
    m_dayTicker = m_services.clock.createTicker();
    connect(m_dayTicker.get(), &platform::Ticker::tick, this, &HistoryView::checkDay);
    m_dayTicker->start(std::chrono::seconds(60));
}

HistoryView::~HistoryView() = default;

// Re-dates only the rows in m_order, the ones placed in the list so far.
void HistoryView::checkDay()
{
    const QDate today = m_services.clock.now().date();
    if (today == m_today) return;
    m_today = today;
    for (auto* row : std::as_const(m_order))
        row->refreshDate();
}

// The search field takes the spare width (stretch 1), the sort picker is fixed at 140 px, and the
// trash button comes last; each control feeds refresh, setSortOrder or clearAllHistory.
QWidget* HistoryView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("historyHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);

    auto* field = new SearchField(QStringLiteral("Search transcriptions..."), header);
    field->setObjectName(QStringLiteral("searchBox"));
    m_search = field->lineEdit();
    m_search->setObjectName(QStringLiteral("searchField"));
    m_clearSearch = field->clearButton();
    m_clearSearch->setCursor(Qt::PointingHandCursor);
    row->addWidget(field, 1);
    // Every change of the search text rebuilds the list through refresh.
    connect(field, &SearchField::textChanged, this, &HistoryView::refresh);

    m_sort = new QComboBox(header);
    m_sort->setObjectName(QStringLiteral("sortPicker"));
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    for (const auto order : kSortOrders)
        m_sort->addItem(rawValue(order));
    m_sort->setFixedWidth(140);
    row->addWidget(m_sort);
    // The index is -1 when the combo box has no current item; that case is skipped so
    // kSortOrders.at never gets a negative index.
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) setSortOrder(kSortOrders.at(index));
    });

    m_clearAll = new QToolButton(header);
    m_clearAll->setObjectName(QStringLiteral("clearHistoryButton"));
    m_clearAll->setAutoRaise(true);
    // The pixmap and the icon size use the same pixel count, so the symbol is drawn without
    // scaling.
    const int trash = symbolPixels(14);
    m_clearAll->setIcon(QIcon(ui::symbolPixmap(
        QStringLiteral("trash"), trash, Theme::color(NamedColor::red, palette()))));
    m_clearAll->setIconSize(QSize(trash, trash));
    m_clearAll->setToolTip(QStringLiteral("Clear all history"));
    m_clearAll->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_clearAll);
    connect(m_clearAll, &QToolButton::clicked, this, &HistoryView::clearAllHistory);
    return header;
}

// Symbol, title and message sit between two stretches, which centres them vertically; refresh
// fills in their texts for the searching, loading or empty case.
QWidget* HistoryView::buildEmptyState()
{
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyHistory"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);
    column->addStretch(1);
    m_emptySymbol = new SymbolLabel(QStringLiteral("clock"), 48, NamedColor::secondary, empty);
    m_emptySymbol->setObjectName(QStringLiteral("emptySymbol"));
    m_emptySymbol->setOpacity(0.5);
    column->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = new StyledLabel(QString(), TextStyle::headline, NamedColor::secondary, empty);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyMessage
        = new StyledLabel(QString(), TextStyle::subheadline, NamedColor::secondary, empty);
    m_emptyMessage->setObjectName(QStringLiteral("emptyMessage"));
    m_emptyMessage->setOpacity(0.8);
    m_emptyMessage->setWordWrap(true);
    m_emptyMessage->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_emptyMessage);
    column->addStretch(1);
    return empty;
}

QString HistoryView::searchText() const
{
    return m_search->text();
}

void HistoryView::setSearchText(const QString& text)
{
    m_search->setText(text);
}

void HistoryView::setSortOrder(SortOrder order)
{
    // The same order returns early, so no rebuild runs.
    if (m_sortOrder == order) return;
    m_sortOrder = order;
    // Blocks the picker's currentIndexChanged while its index is brought in line, so this method
    // is not re-entered and refresh runs once.
    const QSignalBlocker blocker(m_sort);
    m_sort->setCurrentIndex(int(kSortOrders.indexOf(order)));
    refresh();
}

// Any id is accepted, including one with no row yet: m_selected is kept, and appendRows applies it
// to rows it places later.
void HistoryView::select(const QUuid& id)
{
    m_selected = id;
    for (auto* row : std::as_const(m_order))
        row->setSelected(row->result().id == id);
    updateTabStop();
}

// Candidates in priority order: the row holding focus, the remembered m_tabStop, the selected row,
// then the first row. A candidate not in m_order (hidden by the search or not yet placed) is
// dropped. Example: select row B, then search so B is hidden; the stop falls to the first shown
// row, and m_tabStop is overwritten with its id.
void HistoryView::updateTabStop()
{
    HistoryRowView* stop = nullptr;
    for (auto* row : std::as_const(m_order))
        if (row->hasFocus()) stop = row;
    if (!stop && m_tabStop) stop = m_rows.value(*m_tabStop);
    if (stop && !m_order.contains(stop)) stop = nullptr;
    if (!stop && m_selected) stop = m_rows.value(*m_selected);
    if (stop && !m_order.contains(stop)) stop = nullptr;
    if (!stop && !m_order.isEmpty()) stop = m_order.constFirst();
    m_tabStop = stop ? std::optional(stop->result().id) : std::nullopt;
    // Set on every kept row, hidden ones too, so at most one row in m_rows has StrongFocus.
    for (auto* row : std::as_const(m_rows))
        row->setFocusPolicy(row == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void HistoryView::moveFocus(const QUuid& from, int key)
{
    HistoryRowView* origin = m_rows.value(from);
    qsizetype at = origin ? m_order.indexOf(origin) : -1;
    // A row that is not placed in the list does not navigate.
    if (at < 0) return;
    // Rows further down may not be built yet.
    if (key == Qt::Key_End || key == Qt::Key_PageDown
        || (key == Qt::Key_Down && at + 1 >= m_order.size()))
        buildAllRows();
    // Rows per page is the viewport height over the origin row's height, with each at least 1.
    // Example: a 600 px viewport and 90 px rows give 6, so Page Down from index 2 aims at 8.
    const int page = std::max(1, m_scroll->viewport()->height() / std::max(1, origin->height()));
    switch (key) {
    case Qt::Key_Up:
        --at;
        break;
    case Qt::Key_Down:
        ++at;
        break;
    case Qt::Key_Home:
        at = 0;
        break;
    case Qt::Key_End:
        at = m_order.size() - 1;
        break;
    case Qt::Key_PageUp:
        at -= page;
        break;
    case Qt::Key_PageDown:
        at += page;
        break;
    // Any other key leaves the focus and the tab stop untouched.
    default:
        return;
    }
    // Clamps both ends: Up on the first row stays there, and Page Down past the end lands on the
    // last row.
    at = std::clamp<qsizetype>(at, 0, m_order.size() - 1);
    HistoryRowView* target = m_order.at(at);
    // The target is made the tab stop before it takes focus, so updateTabStop makes it the one row
    // Tab reaches.
    m_tabStop = target->result().id;
    updateTabStop();
    // A focus the keyboard moved: the row shows the ring, also after a click before.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->setFocus(Qt::OtherFocusReason);
    // Zero margins scroll only as far as needed to bring the whole row into view.
    m_scroll->ensureWidgetVisible(target, 0, 0);
}

// A case-insensitive substring test on result.text alone.
bool HistoryView::matchesSearch(const TranscriptionResult& result, const QString& searchText)
{
    // Composed forms on both sides: an "é" typed as one character finds one stored as two.
    return result.text.normalized(QString::NormalizationForm_C)
        .contains(searchText.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive);
}

// Filters and then sorts a copy; the history passed in is left as it is.
QList<TranscriptionResult> HistoryView::filteredResults(
    const QList<TranscriptionResult>& history, const QString& searchText, SortOrder order)
{
    QList<TranscriptionResult> shown;
    for (const auto& result : history)
        if (searchText.isEmpty() || matchesSearch(result, searchText)) shown.append(result);
    // Shared sorter: it is stable, so records with equal keys keep their history order. Example:
    // two 3.0 s recordings under shortest stay in the order transcriptionHistory gave them.
    const auto by = [&](auto key, bool descending) {
        std::stable_sort(shown.begin(), shown.end(), [&](const auto& a, const auto& b) {
            return descending ? key(a) > key(b) : key(a) < key(b);
        });
    };
    const auto timestamp = [](const TranscriptionResult& r) { return r.timestamp; };
    const auto duration = [](const TranscriptionResult& r) { return r.duration; };
    switch (order) {
    case SortOrder::newest:
        by(timestamp, true);
        break;
    case SortOrder::oldest:
        by(timestamp, false);
        break;
    case SortOrder::longest:
        by(duration, true);
        break;
    case SortOrder::shortest:
        by(duration, false);
        break;
    }
    return shown;
}

QList<HistoryRowView*> HistoryView::rows() const
{
    return showsEmptyState() ? QList<HistoryRowView*>() : m_order;
}

bool HistoryView::showsEmptyState() const
{
    return m_stack->currentIndex() == 0;
}

// Rebuilds the list from the current history. Rows outlive a refresh only while their record is
// still in the history. The layout is then emptied, m_order cleared, and the shown records queued,
// with the first batch built at once.
void HistoryView::refresh()
{
    const QList<TranscriptionResult> history = m_services.dictation.transcriptionHistory();
    // The trash button follows the whole history, not the search, so a search with no hits still
    // offers clearing.
    m_clearAll->setVisible(!history.isEmpty());
    const QList<TranscriptionResult> shown
        = filteredResults(history, m_search->text(), m_sortOrder);

    // Rows are kept by record: a row keeps its view mode and open sheets while its record
    // stays in the history, whatever the search shows.
    QHash<QUuid, HistoryRowView*> kept;
    for (const auto& result : history)
        if (auto* row = m_rows.take(result.id)) kept.insert(result.id, row);
    for (auto* gone : std::as_const(m_rows)) {
        gone->hide(); // stops its playback now, not when the loop gets to deleting it
        // deleteLater postpones the deletion until control returns to the event loop; refresh may
        // run inside a signal path that started at one of these rows.
        gone->deleteLater();
    }
    // m_rows now holds only rows whose records are still in the history.
    m_rows = kept;
    // Only rows that leave the list are hidden: hiding a shown one would stop its playback.
    QSet<QUuid> shownIds;
    for (const auto& result : shown)
        shownIds.insert(result.id);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (!shownIds.contains(it.key())) it.value()->hide();
    // Deleting the layout items removes the old stretch and the entries, not the row widgets,
    // which stay children of m_listContent.
    while (m_list->count() > 0)
        delete m_list->takeAt(0);

    m_order.clear();
    // A new bottom stretch: appendRows inserts each row just above it (count - 1), so the rows
    // stay packed at the top.
    m_list->addStretch(1);
    m_pending = shown;
    // A new generation makes any batch timer still queued from an earlier build do nothing.
    ++m_buildGeneration;
    appendRows(kFirstBatch);

    // The cases in priority order: search text present, history still loading, or truly empty. The
    // last case names the current main shortcut, which is why a shortcut change refreshes the
    // empty page.
    if (shown.isEmpty()) {
        const bool searching = !m_search->text().isEmpty();
        // Until the stored history has arrived, an empty list says nothing about it.
        const bool loading = m_services.dictation.isHistoryLoading();
        m_emptySymbol->setSymbol(searching ? QStringLiteral("magnifyingglass")
                : loading                  ? QStringLiteral("hourglass")
                                           : QStringLiteral("clock"));
        m_emptyTitle->setText(searching ? QStringLiteral("No Results")
                : loading               ? QStringLiteral("Loading History...")
                                        : QStringLiteral("No Transcriptions Yet"));
        m_emptyMessage->setText(searching ? QStringLiteral("Try a different search term")
                : loading                 ? QStringLiteral("Your transcriptions appear in a moment")
                          : LinuxWording::text(u"Press ⌃⇧Space to record your first transcription",
                              m_services.dictation.mainShortcut()));
        m_stack->setCurrentIndex(0);
    } else {
        m_stack->setCurrentIndex(1);
    }
}

// Takes records from the front of m_pending, reusing a kept row or building a new one until
// newRows new rows exist, and inserts each above the stretch. Example: with 20 shown records, 5 of
// them kept, the first call places every row up to the eighth newly built one; kept rows along the
// way are free.
void HistoryView::appendRows(int newRows)
{
    // Rows that exist already cost nothing; only new ones count against the batch.
    int built = 0;
    while (!m_pending.isEmpty()) {
        const TranscriptionResult& result = m_pending.constFirst();
        HistoryRowView* row = m_rows.value(result.id);
        if (!row) {
            // The batch is full, and this record waits for the next turn.
            if (built == newRows) break;
            row = new HistoryRowView(result, m_services, m_listContent);
            // Each new row reports clicks, navigation keys, focus and delete requests to this
            // page.
            connect(row, &HistoryRowView::clicked, this, &HistoryView::select);
            connect(row, &HistoryRowView::moveRequested, this, &HistoryView::moveFocus);
            connect(row, &HistoryRowView::focused, this, [this](const QUuid& focused) {
                m_tabStop = focused;
                updateTabStop();
            });
            connect(row, &HistoryRowView::deleteRequested, this, &HistoryView::deleteResult);
            m_rows.insert(result.id, row);
            ++built;
        }
        // Selection is applied again at each placement, so a kept row matches m_selected after any
        // refresh.
        row->setSelected(m_selected == result.id);
        // At the list's width from the start: its text is cut to its lines once, not again
        // when the layout places it.
        if (m_listContent->testAttribute(Qt::WA_Resized)) {
            const QMargins margins = m_list->contentsMargins();
            row->resize(m_listContent->width() - margins.left() - margins.right(), row->height());
        }
        m_list->insertWidget(m_list->count() - 1, row);
        row->show();
        m_order.append(row);
        m_pending.removeFirst();
    }
    // m_order has grown, so the Tab target is picked again.
    updateTabStop();
    if (m_pending.isEmpty()) return;
    // Kept rows waiting their turn are still children of m_listContent but out of the layout;
    // hiding them stops them showing at their old position.
    for (const auto& waiting : std::as_const(m_pending))
        if (auto* row = m_rows.value(waiting.id)) row->hide();
    // The rest follow in small batches, one per turn of the event loop: the page paints its
    // first screen at once and stays responsive while the list fills.
    QTimer::singleShot(0, this, [this, generation = m_buildGeneration] {
        if (generation == m_buildGeneration) appendRows(kLaterBatch);
    });
}

// Bumping the generation drops any queued batch, and then every pending record is built in one
// pass.
void HistoryView::buildAllRows()
{
    ++m_buildGeneration;
    appendRows(int(m_pending.size()));
}

// The rows are not touched here; the list follows through refresh, which is connected to
// transcriptionHistoryChanged.
void HistoryView::deleteResult(const QUuid& id)
{
    m_services.dictation.deleteFromHistory(id);
}

void HistoryView::clearAllHistory()
{
    m_services.dictation.clearHistory();
}
