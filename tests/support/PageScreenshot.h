#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <QTest>

#include "ui/kit/RowListView.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

class QScrollArea;
class QWidget;

// The steps the page screenshot tests repeat around screenshot::save().
namespace screenshot {

// The dark or the light application palette; a test's cleanup() puts back the light one.
void usePalette(bool dark);
// "<name>-dark" for the dark variant, else name.
QString variant(const QString& name, bool dark);
// Selects section, shows the window and waits until the X server has exposed it. Inline,
// as are the others that need the widgets: this library does not link them.
inline bool showPage(MainAppWindow& window, NavigationSection section)
{
    window.mainAppView()->setSelectedSection(section);
    window.makeKeyAndOrderFront();
    return QTest::qWaitForWindowExposed(&window);
}
// Waits for pending layout and paint, then saves; as save().
QString saveSettled(QWidget* widget, const QString& name, int waitMs = 50);
// A sheet or dialog: waits until it is exposed and painted, then saves; empty when it never
// showed.
QString saveShown(QWidget* widget, const QString& name);
// Scrolls area to its end and saves widget as "<name>-scrolled".
QString saveScrolled(QWidget* widget, QScrollArea* area, const QString& name);
// A synthetic pointer move over a row, grabbed at once: the shared X pointer may be anywhere.
inline void hoverRow(RowListView* list, int row)
{
    const QPointF at = list->rowRect(row).center();
    QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
}

} // namespace screenshot
