/*
 * Wraps screenshot::save in the waits a page test needs: a fixed pause for layout and paint,
 * exposure of the window, or a scroll to the end first.
 */
#include "support/PageScreenshot.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/Screenshot.h"

namespace screenshot {

void usePalette(bool dark)
{
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
}

QString variant(const QString& name, bool dark)
{
    return dark ? name + QStringLiteral("-dark") : name;
}

QString saveSettled(QWidget* widget, const QString& name, int waitMs)
{
    QTest::qWait(waitMs);
    return save(widget, name);
}

QString saveShown(QWidget* widget, const QString& name)
{
    // A window that is never exposed gives an empty path without saving, the same value a failed
    // save returns.
    if (!QTest::qWaitForWindowExposed(widget)) return {};
    return saveSettled(widget, name, 20);
}

QString saveScrolled(QWidget* widget, QScrollArea* area, const QString& name)
{
    if (!area) return {};
    // Only the vertical bar moves; the saved image is of widget, which may hold area.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    return saveSettled(widget, name + QStringLiteral("-scrolled"), 20);
}

} // namespace screenshot
