/*
 * Draws each row the standard way, then adds a 2-pixel rounded ring in a focus colour chosen
 * against the highlight, but only on the focused row after keyboard navigation.
 */
#include "ui/kit/FocusRingDelegate.h"

#include <QPainter>
#include <QWidget>

#include "ui/kit/Theme.h"

FocusRingDelegate::FocusRingDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{ }

void FocusRingDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const QWidget* view = option.widget;
    if (!(option.state & QStyle::State_HasFocus) || !view
        || !view->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor behind = option.palette.color(QPalette::Highlight);
    painter->setPen(QPen(Theme::focusRing(option.palette, behind), 2));
    painter->setBrush(Qt::NoBrush);
    // The ring is inset by 1 so the 2-pixel pen stays inside the row's rectangle.
    painter->drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 6, 6);
    painter->restore();
}
