#include "platform/AccessibilityTrust.h"

#include <QtGlobal>

#include "platform/X11Connection.h"

namespace platform {

bool isAccessibilityTrusted()
{
    // Under Wayland, XTEST of an XWayland server reaches X clients only.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland")) return false;
    const auto* connection = X11Connection::forProcess();
    return connection && connection->hasXTest();
}

} // namespace platform
