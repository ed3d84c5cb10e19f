#pragma once

namespace platform {

// Whether this process may send synthetic key presses to other applications: an X11
// session whose server has the XTEST extension. A Wayland session is not trusted.
bool isAccessibilityTrusted();
// The desktop session is Wayland ($XDG_SESSION_TYPE).
bool isWaylandSession();

} // namespace platform
