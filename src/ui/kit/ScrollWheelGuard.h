#pragma once

#include <QObject>

// Keeps the mouse wheel for scrolling: a slider, spin box or combo box takes the wheel only
// while it has the keyboard focus; otherwise the wheel goes on to what holds it (the page
// scrolls) instead of changing, and saving, the value under the pointer. The wheel no longer
// gives such a control the focus either. One guard watches the whole application.
//   ScrollWheelGuard::install();   // idempotent; pages and the settings window call it
class ScrollWheelGuard : public QObject
{
    Q_OBJECT
public:
    static void install();
    // Whether the control is one the guard keeps from taking a wheel without the focus.
    static bool guards(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
