#pragma once

#include <QBrush>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ui {

// Glyphs for the symbol names the interface uses ("waveform", "mic.fill", "stop.fill",
// "xmark"), drawn by us in the given fill so that they exist on every theme and take a tint.
QPixmap symbolPixmap(const QString& name, int size, const QBrush& fill);
// The freedesktop theme icon for a symbol name, with our own drawing as the fallback.
QIcon symbol(const QString& name, const QBrush& fill = QBrush(Qt::black));

} // namespace ui
