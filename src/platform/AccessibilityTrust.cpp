#include "platform/AccessibilityTrust.h"

#include <QtGlobal>

#include "platform/X11Connection.h"

namespace platform {

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
}

bool isAccessibilityTrusted()
{
    // Under Wayland, XTEST of an XWayland server reaches X clients only.
    if (isWaylandSession()) return false;
    const auto* connection = X11Connection::forProcess();
    return connection && connection->hasXTest();
}

} // namespace platform
