/*
 * Rings the X11 bell through the process's connection, if any.
 */
#include "platform/Beep.h"

#include "platform/X11Connection.h"

#include <X11/Xlib.h>

namespace platform {

void beep()
{
    auto* connection = X11Connection::forProcess();
    if (!connection) return;
    XBell(connection->display(), 0);
    // Sends the queued bell request now instead of at some later call.
    XFlush(connection->display());
}

} // namespace platform
