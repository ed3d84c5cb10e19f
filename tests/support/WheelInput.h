#pragma once

#include <QPoint>

class QWidget;

// Turns the mouse wheel the way the window system delivers it: a spontaneous wheel event for
// the widget under the pointer (at `pos` in `over`), which the application hands on to the
// parents while nobody accepts it. Positive notches scroll down.
void turnWheel(QWidget* over, QPoint pos, int notches);
