#include "ui/overlay/RecordingPanelWindow.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/overlay/PanelGeometry.h"
#include "ui/overlay/RecordingOverlayView.h"

RecordingPanelWindow::RecordingPanelWindow(
    RecordingOverlayView* overlay, const QSize& size, QWidget* parent)
    : QWidget(parent,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::BypassWindowManagerHint)
    , m_overlay(overlay)
{
    // Outside the window manager's care on X11: no focus, no task bar entry, and visible on
    // every desktop.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Quillmar Recording"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    overlay->setParent(this);
    layout->addWidget(overlay);
    resize(size);
}

void RecordingPanelWindow::placeAt(const QRect& frame)
{
    const QSize wanted = m_overlay->sizeHint().expandedTo(m_overlay->minimumSizeHint());
    setGeometry(PanelGeometry::fitToContent(frame, wanted));
}

void RecordingPanelWindow::orderFrontRegardless()
{
    show();
    raise();
}

void RecordingPanelWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void RecordingPanelWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}
