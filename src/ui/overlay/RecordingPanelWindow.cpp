#include "ui/overlay/RecordingPanelWindow.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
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
    connect(
        overlay, &RecordingOverlayView::contentChanged, this, &RecordingPanelWindow::followContent);
    resize(size);
    updateShape();
}

void RecordingPanelWindow::placeAt(const QRect& frame)
{
    const QSize wanted = m_overlay->sizeHint().expandedTo(m_overlay->minimumSizeHint());
    setGeometry(PanelGeometry::fitToContent(frame, wanted));
}

void RecordingPanelWindow::orderFrontRegardless()
{
    // With no layout to show (style None) the panel would be an empty rectangle that
    // catches clicks.
    if (!m_overlay->content()) return;
    show();
    raise();
}

void RecordingPanelWindow::followContent()
{
    if (!m_overlay->content()) {
        m_hiddenWithoutContent = m_hiddenWithoutContent || isVisible();
        hide();
        return;
    }
    // The new layout's size, about the same anchor (horizontal centre, lower edge).
    // The layouts still hold the old content's minimum until they are run again.
    m_overlay->layout()->activate();
    layout()->activate();
    const QWidget* content = m_overlay->content();
    const QSize wanted = PanelGeometry::panelSize(m_overlay->style())
                             .value_or(QSize())
                             .expandedTo(content->sizeHint())
                             .expandedTo(content->minimumSizeHint());
    const QRect anchor(QPoint(geometry().center().x(), geometry().bottom() + 1), QSize(0, 0));
    setGeometry(PanelGeometry::fitToContent(anchor, wanted));
    updateShape();
    if (m_hiddenWithoutContent) {
        m_hiddenWithoutContent = false;
        orderFrontRegardless();
    }
}

void RecordingPanelWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

void RecordingPanelWindow::updateShape()
{
    // Without a compositor a translucent window shows black where it paints nothing: the
    // window takes the card's rounded shape instead.
    const double radius = m_overlay->cardRadius();
    if (radius <= 0 || rect().isEmpty()) {
        clearMask();
        return;
    }
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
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
