#pragma once

#include <QBrush>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The symbol names the interface uses ("house", "mic.fill", "checkmark.circle.fill", ...),
// each drawn by us (a few in code, the rest as bundled SVGs) so they exist on a machine
// without an icon theme and take any tint, and each mapped to a freedesktop theme icon where
// one means the same.
//   Coloured symbol (the colour carries meaning): ui::symbolPixmap("trash", 20, red), or a
//   SymbolLabel. Plain icon for a button or menu entry: ui::symbol("doc.on.doc",
//   palette().color(QPalette::ButtonText)) gives the theme's icon when the desktop has one.
namespace ui {

// Our drawing of `name` at `size` × `size` device-independent pixels in `fill`; an empty
// (transparent) pixmap for an unknown name.
QPixmap symbolPixmap(const QString& name, int size, const QBrush& fill);
// The freedesktop theme icon for a symbol name, with our own drawing as the fallback.
QIcon symbol(const QString& name, const QBrush& fill = QBrush(Qt::black));
// The freedesktop icon name used for `name`, empty when none means the same.
QString symbolThemeName(const QString& name);
// Every symbol name we have a drawing of.
QStringList knownSymbols();
bool hasSymbol(const QString& name);

} // namespace ui
