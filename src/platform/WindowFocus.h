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
};

// The frontmost window and bringing a window back to the front.
class WindowFocus
{
public:
    virtual ~WindowFocus() = default;
    virtual std::optional<WindowInfo> frontmostWindow() = 0;
    virtual bool isOwnWindow(const WindowInfo& window) = 0;
    // Asks the window manager to activate the window, above every other application.
    virtual void activate(const WindowInfo& window) = 0;
    // Whether the keyboard focus is on the window or inside it: keys sent now reach it.
    virtual bool hasInputFocus(const WindowInfo& window) = 0;

    static WindowFocus& system();
};

} // namespace platform
