#pragma once

#include <QListView>

class QPainter;

// A plain list whose rows are painted by the page (so a list of hundreds of entries costs
// only the visible rows), with the hover state the editing pages need: the row under the
// pointer shows its edit button, and the page may put a switch in every row or only in the
// hovered one. Selected rows are deleted with the Delete or Backspace key.
//   m_list = new RowListView(this);
//   m_list->setRowPainter(&m_rows);          // the page's RowListView::RowPainter
//   m_list->setRowCount(filtered.size());
//   connect(m_list, &RowListView::deleteRequested, this, &DictionaryView::deleteWords);
class RowListView : public QListView
{
    Q_OBJECT
public:
    class RowPainter
    {
    public:
        virtual ~RowPainter() = default;
        virtual int rowHeight(int row, const QFontMetrics& body) const = 0;
        virtual void paintRow(QPainter& painter, const QRect& rect, int row, bool hovered,
            const QPalette& palette) const = 0;
        // What the row says, for accessibility and tests.
        virtual QString rowText(int row) const = 0;
        // Where the edit button and the switch sit in a row's rectangle; empty when the row
        // has none in that state.
        virtual QRect editRect(const QRect& rect, int row, bool hovered) const = 0;
        virtual QRect switchRect(const QRect& rect, int row, bool hovered) const = 0;

    protected:
        // The edit button's pencil (14), centred in its rectangle.
        static void paintEditGlyph(QPainter& painter, const QRect& edit, const QColor& colour);
    };

    explicit RowListView(QWidget* parent = nullptr);
    ~RowListView() override;

    void setRowPainter(const RowPainter* painter);
    // The rows changed: redraws them all, keeping no selection.
    void setRowCount(int count);
    int rowCount() const;
    int hoveredRow() const { return m_hovered; }
    QRect rowRect(int row) const;
    QRect editRect(int row) const;
    QRect switchRect(int row) const;

signals:
    void editRequested(int row);
    void toggleRequested(int row);
    // The positions of the rows to delete, ascending.
    void deleteRequested(const QList<int>& rows);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Model;
    class Delegate;
    void setHovered(int row);

    Model* m_model;
    Delegate* m_delegate;
    const RowPainter* m_painter = nullptr;
    int m_hovered = -1;
};
