/*
 * Probes key grabs from a separate Xlib connection on the root window, turning Xlib's asynchronous
 * errors into return values by installing a recording handler around each synced request.
 */
#include "support/X11Shortcuts.h"

#include <X11/Xlib.h>

namespace {

// Xlib reports a refused grab asynchronously, through the process-wide error handler.
int g_lastError = 0;
int recordError(Display*, XErrorEvent* event)
{
    g_lastError = event->error_code;
    return 0;
}

} // namespace

OtherX11Client::OtherX11Client()
    : m_display(XOpenDisplay(nullptr))
{ }

OtherX11Client::~OtherX11Client()
{
    if (m_display) XCloseDisplay(m_display);
}

bool OtherX11Client::grab(unsigned long keysym, unsigned modifiers)
{
    const auto previous = XSetErrorHandler(recordError);
    g_lastError = 0;
    XGrabKey(m_display, XKeysymToKeycode(m_display, keysym), modifiers,
        DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
    // XSync makes the server process the grab now, so its error reaches recordError before the old
    // handler returns.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return g_lastError == 0;
}

bool OtherX11Client::canGrab(unsigned long keysym, unsigned modifiers)
{
    const bool grabbed = grab(keysym, modifiers);
    // Ungrabbed whether the grab succeeded or not; the second sync applies it before returning.
    XUngrabKey(
        m_display, XKeysymToKeycode(m_display, keysym), modifiers, DefaultRootWindow(m_display));
    XSync(m_display, False);
    return grabbed;
}

bool OtherX11Client::keyboardIsFree()
{
    const int status = XGrabKeyboard(
        m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // Released only when taken, leaving the keyboard as it was.
    if (status == GrabSuccess) XUngrabKeyboard(m_display, CurrentTime);
    XSync(m_display, False);
    return status == GrabSuccess;
}
