#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace ui {

// The status item's waveform glyph, drawn by us so it exists on every desktop theme.
QIcon appIcon(const QColor& colour = QColor());

// The three looks of the status item; the glyph stays the same, only its colour changes.
enum class IconLook { idle, recording, processing };

QColor systemRed();
QColor systemTeal();
// Idle follows the desktop's text colour, the way a template image does.
QIcon statusIcon(IconLook look);
// "Quillmar", "Recording", "Processing": the item's accessible description (its tooltip here).
QString accessibilityDescription(IconLook look);

} // namespace ui
