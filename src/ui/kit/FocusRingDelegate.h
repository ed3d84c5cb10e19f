#pragma once

#include <QStyledItemDelegate>

// Draws a list's rows as usual and, when the keyboard has brought the focus to the list, a
// ring around its current row in the focus colour (a style sheet on the list keeps the style
// from drawing one).
//   list->setItemDelegate(new FocusRingDelegate(list));
class FocusRingDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit FocusRingDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
};
