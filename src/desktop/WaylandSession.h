#pragma once

#include <optional>

#include <QString>

// On a Wayland session Quillmar runs through XWayland: an X11 key grab fires only while an
// X11 window has the focus and XTest keys reach only X11 windows. With a Wayland-native
// window in front the shortcut does nothing at all; the start-up log says so once.
namespace WaylandSession {

// The warning for a session of this XDG_SESSION_TYPE; none unless it is "wayland".
std::optional<QString> startupWarning(const QString& sessionType);

// Writes the warning for this process's session, if any, to the log.
void logStartupWarning();

} // namespace WaylandSession
