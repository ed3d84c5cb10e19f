#pragma once

#include <QWidget>

class DictationControl;
class MainAppView;
struct PageServices;

// The main window: hosts the one MainAppView; closing only hides it, so reopening shows the
// same content with the same page.
class MainAppWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize initialSize { 800, 600 };
    static constexpr QSize minimumContentSize { 700, 500 };

    MainAppWindow(
        const PageServices& services, DictationControl& dictation, QWidget* parent = nullptr);
    MainAppView* mainAppView() const { return m_view; }
    // Front and focused.
    void makeKeyAndOrderFront();

signals:
    // Ctrl+, : the desktop has no settings command of its own.
    void settingsRequested();

private:
    MainAppView* m_view;
};
