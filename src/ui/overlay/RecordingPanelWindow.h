#pragma once

#include <QWidget>

class RecordingOverlayView;

// The floating recording panel: frameless, above other windows, on every desktop, and never
// focused, so that the window that was in front keeps the keyboard and receives the paste.
class RecordingPanelWindow : public QWidget
{
    Q_OBJECT
public:
    // Takes the overlay as its content; the panel has `size` until the content asks for more.
    RecordingPanelWindow(
        RecordingOverlayView* overlay, const QSize& size, QWidget* parent = nullptr);

    RecordingOverlayView* overlay() const { return m_overlay; }
    // Puts the panel at `frame` grown to what its content asks for, about the same anchor.
    void placeAt(const QRect& frame);
    // Shows the panel without activating the application.
    void orderFrontRegardless();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followContent();
    void updateShape();

    RecordingOverlayView* m_overlay;
    QPoint m_dragOffset;
    // Hidden because the style changed to None while the panel was up.
    bool m_hiddenWithoutContent = false;
};
