#pragma once

#include <QPalette>

class QWidget;

// The palette a kit widget resolves its named colours against: its parent's (so a widget
// never recolours from the colours it set on itself), or the application's when it has no
// parent yet.
QPalette kitBasePalette(const QWidget* widget);
