/*
 * Builds and logs the start-up warning for a Wayland session. startupWarning matches the session
 * type without regard to case, so "Wayland" counts too, and logStartupWarning reads it from
 * XDG_SESSION_TYPE.
 */
#include "desktop/WaylandSession.h"

#include <QtGlobal>

#include "platform/Log.h"

namespace WaylandSession {

std::optional<QString> startupWarning(const QString& sessionType)
{
    if (sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return QStringLiteral(
        "[Quillmar] Wayland session: the global shortcut fires only while an X11 (XWayland) "
        "window has the focus, and automatic pasting is off: the text is copied to the "
        "clipboard, to paste with Ctrl+V. Log in to an X11 session (for example "
        "\"GNOME on Xorg\") to dictate and paste into every window.");
}

void logStartupWarning()
{
    // An unset variable reads as empty text and gives no warning.
    if (const auto warning = startupWarning(qEnvironmentVariable("XDG_SESSION_TYPE")))
        platform::logBoth(*warning);
}

} // namespace WaylandSession
