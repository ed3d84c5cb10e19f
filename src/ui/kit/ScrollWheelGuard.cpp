#include "ui/kit/ScrollWheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

void ScrollWheelGuard::install()
{
    static QPointer<ScrollWheelGuard> guard;
    if (guard || !qApp) return;
    guard = new ScrollWheelGuard(qApp);
    qApp->installEventFilter(guard);
}

bool ScrollWheelGuard::guards(const QObject* object)
{
    if (qobject_cast<const QScrollBar*>(object)) return false;
    return qobject_cast<const QAbstractSlider*>(object)
        || qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QComboBox*>(object);
}

bool ScrollWheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish && guards(watched)) {
        // The focus is given before any filter sees the wheel, so the wheel must not give it.
        auto* control = static_cast<QWidget*>(watched);
        if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
    } else if (event->type() == QEvent::Wheel && guards(watched)
        && !static_cast<QWidget*>(watched)->hasFocus()) {
        // Ignored and filtered: the application hands the wheel on to the parents.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
