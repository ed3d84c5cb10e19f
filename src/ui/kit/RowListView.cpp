/*
 * Wraps QListView around a count-only model and a delegate that both call back into the page's
 * RowPainter, so the view stores no row data. The page sets the painter and the count; each paint,
 * size and text query then goes to the painter with the row number. The view tracks the hovered
 * row itself, repaints when it changes, and turns presses on a row's edit or switch rectangle, and
 * the Delete or Backspace key, into signals.
 */
#include "ui/kit/RowListView.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

class RowListView::Model : public QAbstractListModel
{
public:
    explicit Model(RowListView* view)
        : QAbstractListModel(view)
        , m_view(view)
    { }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_count;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // With no painter set, rows have no text, no size and no paint.
        if (!index.isValid() || !m_view->m_painter) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_view->m_painter->rowText(index.row());
        return {};
    }
    // A full reset rather than row inserts or removals, since the model only knows the new count;
    // it drops the selection.
    void reset(int count)
    {
        beginResetModel();
        m_count = count;
        endResetModel();
    }

private:
    RowListView* m_view;
    int m_count = 0;
};

class RowListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(RowListView* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    { }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_view->m_painter) return {};
        // Rows take the view's width and the height the painter gives for that row, which is why
        // uniform item sizes are turned off.
        return QSize(
            option.rect.width(), m_view->m_painter->rowHeight(index.row(), option.fontMetrics));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        if (!m_view->m_painter) return;
        const QPalette& palette = m_view->palette();
        painter->save();
        // The selection is filled first at 15 % accent, so the page's row paints over it.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(
                option.rect, Theme::withOpacity(Theme::color(NamedColor::accent, palette), 0.15));
        const int row = index.row();
        m_view->m_painter->paintRow(*painter, option.rect, row, row == m_view->m_hovered, palette);
        painter->restore();
        // The plain list's separator, inset like the row's content.
        painter->save();
        painter->setPen(Theme::withOpacity(Theme::color(NamedColor::secondary, palette), 0.2));
        // The separator runs along the row's bottom edge, 16 in from each side, at 20 % of the
        // secondary colour.
        painter->drawLine(option.rect.left() + 16, option.rect.bottom(), option.rect.right() - 16,
            option.rect.bottom());
        painter->restore();
    }

private:
    RowListView* m_view;
};

RowListView::RowListView(QWidget* parent)
    : QListView(parent)
    , m_model(new Model(this))
    , m_delegate(new Delegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setUniformItemSizes(false);
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
}

RowListView::~RowListView() = default;

void RowListView::setRowPainter(const RowPainter* painter)
{
    m_painter = painter;
    // Resetting with the current count makes the view query sizes again and repaint with the new
    // painter.
    m_model->reset(m_model->rowCount());
}

void RowListView::setRowCount(int count)
{
    m_model->reset(count);
    // A hovered row past the new end is forgotten, so no row beyond the count is reported as
    // hovered.
    if (m_hovered >= count) m_hovered = -1;
}

int RowListView::rowCount() const
{
    return m_model->rowCount();
}

QRect RowListView::rowRect(int row) const
{
    return visualRect(m_model->index(row));
}

QRect RowListView::editRect(int row) const
{
    return m_painter ? m_painter->editRect(rowRect(row), row, row == m_hovered) : QRect();
}

QRect RowListView::switchRect(int row) const
{
    return m_painter ? m_painter->switchRect(rowRect(row), row, row == m_hovered) : QRect();
}

void RowListView::setHovered(int row)
{
    if (row == m_hovered) return;
    m_hovered = row;
    viewport()->update();
}

void RowListView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    setHovered(index.isValid() ? index.row() : -1);
    QListView::mouseMoveEvent(event);
}

void RowListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The pointer is over the row it presses, whether or not a move came first.
    setHovered(index.isValid() ? index.row() : -1);
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const int row = index.row();
        // The edit rectangle is checked before the switch, and either hit returns without calling
        // the base class, so the press does not change the selection.
        if (editRect(row).contains(pos)) {
            emit editRequested(row);
            return;
        }
        if (switchRect(row).contains(pos)) {
            emit toggleRequested(row);
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void RowListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        QList<int> rows;
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        // The key is consumed even when nothing is selected; rows come out ascending, so a
        // selection of rows 7 and 2 emits {2, 7}.
        if (!rows.isEmpty()) emit deleteRequested(rows);
        return;
    }
    QListView::keyPressEvent(event);
}

bool RowListView::viewportEvent(QEvent* event)
{
    // Leaving the viewport clears the hover, since no mouse move arrives once the pointer is
    // outside.
    if (event->type() == QEvent::Leave) setHovered(-1);
    return QListView::viewportEvent(event);
}

void RowListView::RowPainter::paintEditGlyph(
    QPainter& painter, const QRect& edit, const QColor& colour)
{
    const int pencil = 14;
    // A 14 px pencil is centred on the edit rectangle: for a centre at (100, 40) it starts at (93,
    // 33).
    painter.drawPixmap(
        QRect(edit.center().x() - pencil / 2, edit.center().y() - pencil / 2, pencil, pencil),
        ui::symbolPixmap(QStringLiteral("pencil"), pencil, colour));
}
