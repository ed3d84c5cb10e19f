/*
 * Uses the parent's palette, falling back to the application palette for the widget's class.
 */
#include "ui/kit/KitPalette.h"

#include <QApplication>
#include <QWidget>

QPalette kitBasePalette(const QWidget* widget)
{
    if (const QWidget* parent = widget->parentWidget()) return parent->palette();
    return QApplication::palette(widget);
}
