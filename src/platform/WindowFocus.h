#pragma once

#include <optional>

#include <QString>

namespace platform {

// A top-level window of some application, as the desktop reports it.
struct WindowInfo
{
    quint64 id = 0;
    std::optional<qint64> pid;
    QString name; // the application's name, empty when unknown
    // The window's instance name (X11: WM_CLASS res_name), "uxterm" where the class is
    // "UXTerm"; empty when unknown.
    QString instance {};
};

// The frontmost window and bringing a window back to the front.
class WindowFocus
{
public:
    virtual ~WindowFocus() = default;
    virtual std::optional<WindowInfo> frontmostWindow() = 0;
    virtual bool isOwnWindow(const WindowInfo& window) = 0;
    // False once the window has been destroyed (closed, its program ended).
    virtual bool exists(const WindowInfo& window) = 0;
    // Asks the window manager to activate the window, above every other application.
    virtual void activate(const WindowInfo& window) = 0;
    // Whether the keyboard focus is on the window or inside it: keys sent now reach it.
    virtual bool hasInputFocus(const WindowInfo& window) = 0;

    static WindowFocus& system();
};

} // namespace platform
