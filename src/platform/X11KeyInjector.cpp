#include "platform/X11KeyInjector.h"

#include "platform/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {

KeyInjector& KeyInjector::system()
{
    static X11KeyInjector injector(X11Connection::forProcess());
    return injector;
}

X11KeyInjector::X11KeyInjector(X11Connection* connection)
    : m_connection(connection)
{ }

KeyInjector::Readiness X11KeyInjector::preparePasteKeys()
{
    if (!m_connection || !m_connection->hasXTest()) return Readiness::noEventSource;
    Display* display = m_connection->display();
    // Looked up each time: the keyboard layout may have changed since the last paste.
    m_control = XKeysymToKeycode(display, XK_Control_L);
    m_v = XKeysymToKeycode(display, XK_v);
    if (m_control == 0 || m_v == 0) return Readiness::noKeyEvents;
    return Readiness::ready;
}

void X11KeyInjector::postPasteKeys()
{
    if (!m_connection || m_control == 0 || m_v == 0) return;
    Display* display = m_connection->display();
    XTestFakeKeyEvent(display, m_control, True, CurrentTime);
    XTestFakeKeyEvent(display, m_v, True, CurrentTime);
    XTestFakeKeyEvent(display, m_v, False, CurrentTime);
    XTestFakeKeyEvent(display, m_control, False, CurrentTime);
    XFlush(display);
}

} // namespace platform
