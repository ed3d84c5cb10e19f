/*
 * Sends a spontaneous wheel event to the deepest widget under a point, through the application so
 * that unaccepted events climb to parents.
 */
#include "support/WheelInput.h"

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

void turnWheel(QWidget* over, QPoint pos, int notches)
{
    QWidget* window = over->window();
    const QPoint inWindow = over->mapTo(window, pos);
    QWidget* target = window->childAt(inWindow);
    if (!target) target = window;
    const QPointF local = target->mapFrom(window, inWindow);
    // 120 units per notch, and negative is downward: 2 notches give -240.
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}
