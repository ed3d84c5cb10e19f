#pragma once

#include "platform/WindowFocus.h"

namespace platform {

class X11Connection;

// EWMH: the active window from _NET_ACTIVE_WINDOW, activation by a _NET_ACTIVE_WINDOW client
// message. Without a window manager, the input focus stands in for both.
class X11WindowFocus : public WindowFocus
{
public:
    // A null connection reports no frontmost window and activates nothing.
    explicit X11WindowFocus(X11Connection* connection);

    std::optional<WindowInfo> frontmostWindow() override;
    bool isOwnWindow(const WindowInfo& window) override;
    bool exists(const WindowInfo& window) override;
    void activate(const WindowInfo& window) override;
    bool hasInputFocus(const WindowInfo& window) override;

private:
    bool hasWindowManager();
    unsigned long topLevelOf(unsigned long window);
    WindowInfo describe(unsigned long window);

    X11Connection* m_connection;
};

} // namespace platform
