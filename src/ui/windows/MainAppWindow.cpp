/*
 * Puts one MainAppView edge to edge in a top-level window. The window is sized and centred on the
 * primary screen when it is built, and Ctrl+, is passed on as settingsRequested.
 * makeKeyAndOrderFront brings the window back whether it was minimized or hidden.
 */
#include "ui/windows/MainAppWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/windows/MainAppView.h"

MainAppWindow::MainAppWindow(
    const PageServices& services, DictationControl& dictation, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_view(new MainAppView(services, dictation, this))
{
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setMinimumSize(minimumContentSize);
    resize(initialSize);
    // With no primary screen the window keeps the system's placement. Example: 800×600 centred on
    // an area whose centre is (960,540) gives a top-left of (560,240).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), initialSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    auto* settings = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    connect(settings, &QShortcut::activated, this, &MainAppWindow::settingsRequested);
}

void MainAppWindow::makeKeyAndOrderFront()
{
    // show() alone would leave a minimized window minimized, so showNormal restores it first.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}
