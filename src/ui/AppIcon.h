#pragma once

#include <QColor>
#include <QIcon>

namespace ui {

// The status item's waveform glyph, drawn by us so it exists on every desktop theme.
QIcon appIcon(const QColor& colour = QColor());

} // namespace ui
