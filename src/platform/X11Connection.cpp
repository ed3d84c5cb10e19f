/*
 * Opens the process's single Xlib connection and installs an error handler. On this connection,
 * the handler either records the first error code while trapErrors runs or logs the error, so an
 * error never ends the process. Events are drained on the Qt main loop, either when the socket
 * notifier sees data or from a zero-delay timer, and each key press or release is emitted as
 * keyEvent. The handler and the connection share file-level globals because an Xlib error handler
 * receives only the display and the event.
 */
#include "platform/X11Connection.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/Log.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace platform {
namespace {

// Identifies our connection to the handler; errors on any other display go to the handler that was
// installed before.
Display* g_display = nullptr;
XErrorHandler g_previousHandler = nullptr;
int g_trappedError = 0;
bool g_trapping = false;

// Xlib's default handler ends the process; on our connection an error is an answer
// (another client holds a key, a window has gone), never a reason to quit.
int handleXError(Display* display, XErrorEvent* event)
{
    if (display != g_display) return g_previousHandler ? g_previousHandler(display, event) : 0;
    if (g_trapping) {
        if (g_trappedError == 0) g_trappedError = event->error_code;
    } else {
        char text[128] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        logOut(QStringLiteral("[X11] Unexpected X error: %1 (request %2)")
                   .arg(QString::fromLocal8Bit(text))
                   .arg(int(event->request_code)));
    }
    return 0;
}

} // namespace

X11Connection* X11Connection::forProcess()
{
    // Initialised once; a failure is cached as null and never retried.
    static X11Connection* connection = []() -> X11Connection* {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
        Display* display = XOpenDisplay(nullptr);
        if (!display) return nullptr;
        return new X11Connection(display);
    }();
    return connection;
}

bool X11Connection::displayAvailable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

X11Connection::X11Connection(Display* display)
    : m_display(display)
    , m_root(DefaultRootWindow(display))
{
    g_display = display;
    g_previousHandler = XSetErrorHandler(handleXError);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Connection::readEvents);
}

X11Connection::~X11Connection()
{
    XCloseDisplay(m_display);
    g_display = nullptr;
}

int X11Connection::trapErrors(const std::function<void()>& requests)
{
    // The first sync makes sure errors from earlier requests are not counted against `requests`.
    // The second waits until the server has answered them all.
    XSync(m_display, False);
    g_trappedError = 0;
    g_trapping = true;
    requests();
    XSync(m_display, False);
    g_trapping = false;
    // The syncs may have pulled events into Xlib's queue, where the notifier cannot see them.
    scheduleEventRead();
    return g_trappedError;
}

void X11Connection::scheduleEventRead()
{
    // Several calls before the timer fires produce only one read.
    if (m_readScheduled) return;
    m_readScheduled = true;
    QTimer::singleShot(0, this, &X11Connection::readEvents);
}

void X11Connection::readEvents()
{
    m_readScheduled = false;
    // Drains the whole queue, so the notifier fires again only for new data on the socket.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyPress || event.type == KeyRelease)
            emit keyEvent(event.type == KeyPress, event.xkey.keycode, event.xkey.state);
    }
}

} // namespace platform
