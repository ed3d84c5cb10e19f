/*
 * Finds, describes, checks and activates top-level windows through Xlib. Each call picks its path
 * with hasWindowManager. When an EWMH window manager is present, it reads _NET_ACTIVE_WINDOW from
 * the root and asks for activation by a client message. Otherwise it reads the X input focus,
 * walks up to the root's child, and raises and focuses the window itself. Calls that read or act
 * on other clients' windows run inside the connection's trapErrors. describe turns a window id
 * into a WindowInfo, using the pid, the WM_CLASS and the title.
 */
#include "platform/X11WindowFocus.h"

#include <QGuiApplication>
#include <QWindow>

#include "platform/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

// One 32-bit item of a window property (XA_WINDOW or XA_CARDINAL), if present.
std::optional<unsigned long> cardinalProperty(
    Display* display, Window window, Atom property, Atom type)
{
    // A length of 1 (counted in 32-bit units) is requested. Anything other than exactly one 32-bit
    // item of the requested type gives no value, including an absent property or one of the wrong
    // type. Xlib returns format-32 items as longs, which is why they are read as unsigned long.
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType,
        &format, &count, &remaining, &data);
    std::optional<unsigned long> value;
    if (status == Success && data && actualType == type && format == 32 && count == 1)
        value = reinterpret_cast<unsigned long*>(data)[0];
    // Xlib can hand back data even when the checks above fail, so it is freed whenever it was set.
    if (data) XFree(data);
    return value;
}

QString utf8Property(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The length of 1024 counts 32-bit units, so at most 4096 bytes of the title are read. For
    // format 8, count is the number of bytes.
    const int status = XGetWindowProperty(display, window, property, 0, 1024, False, type,
        &actualType, &format, &count, &remaining, &data);
    QString value;
    if (status == Success && data && actualType == type && format == 8)
        value = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    if (data) XFree(data);
    return value;
}

} // namespace

WindowFocus& WindowFocus::system()
{
    static X11WindowFocus focus(X11Connection::forProcess());
    return focus;
}

X11WindowFocus::X11WindowFocus(X11Connection* connection)
    : m_connection(connection)
{ }

bool X11WindowFocus::hasWindowManager()
{
    // _NET_ACTIVE_WINDOW can outlive the window manager; its check window cannot.
    Display* display = m_connection->display();
    // The root's _NET_SUPPORTING_WM_CHECK names a window, and that window must carry the same
    // property. Here the second read only has to give a nonzero window.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    std::optional<unsigned long> child;
    m_connection->trapErrors([&] {
        const auto window = cardinalProperty(display, m_connection->rootWindow(), check, XA_WINDOW);
        if (window && *window != 0) child = cardinalProperty(display, *window, check, XA_WINDOW);
    });
    return child && *child != 0;
}

unsigned long X11WindowFocus::topLevelOf(unsigned long window)
{
    Display* display = m_connection->display();
    const Window root = m_connection->rootWindow();
    Window current = window;
    // Stops at the window whose parent is the root. For client → frame → root it returns the
    // frame. It returns 0 when given 0 or the root itself, and also after 64 levels.
    for (int depth = 0; depth < 64 && current != 0 && current != root; ++depth) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // XQueryTree fails for a window that no longer exists, and the result is then 0.
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return current;
        current = parent;
    }
    return 0;
}

WindowInfo X11WindowFocus::describe(unsigned long window)
{
    Display* display = m_connection->display();
    WindowInfo info;
    info.id = window;
    m_connection->trapErrors([&] {
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        if (const auto pid = cardinalProperty(display, window, pidAtom, XA_CARDINAL))
            info.pid = qint64(*pid);
        // The WM_CLASS class becomes the name and the instance becomes the instance. Both strings
        // are allocated by Xlib and freed here.
        XClassHint hint { nullptr, nullptr };
        if (XGetClassHint(display, window, &hint)) {
            info.name = QString::fromLocal8Bit(hint.res_class);
            info.instance = QString::fromLocal8Bit(hint.res_name);
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        // The title is used as the name only when the class is missing or empty.
        if (info.name.isEmpty())
            info.name = utf8Property(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                XInternAtom(display, "UTF8_STRING", False));
    });
    return info;
}

std::optional<WindowInfo> X11WindowFocus::frontmostWindow()
{
    if (!m_connection) return std::nullopt;
    Display* display = m_connection->display();
    unsigned long window = 0;
    // The window manager is checked again on every call, so starting or stopping one switches
    // paths without any restart.
    if (hasWindowManager()) {
        const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        m_connection->trapErrors([&] {
            window = cardinalProperty(display, m_connection->rootWindow(), active, XA_WINDOW)
                         .value_or(0);
        });
    } else {
        m_connection->trapErrors([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            // PointerRoot (1) and None (0) name no window.
            if (focus > PointerRoot) window = topLevelOf(focus);
        });
    }
    // Covers every way of finding no window: no active window, the focus on None or PointerRoot,
    // or a failed walk up the tree.
    if (window == 0) return std::nullopt;
    return describe(window);
}

bool X11WindowFocus::hasInputFocus(const WindowInfo& window)
{
    if (!m_connection || window.id == 0) return false;
    Display* display = m_connection->display();
    const Window root = m_connection->rootWindow();
    bool inside = false;
    m_connection->trapErrors([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        // The focus may sit on a child of the application's window: walk up to the root.
        Window current = focus;
        // The focused window itself is tested first, then each ancestor. The walk stops at the
        // root, at None or PointerRoot, or after 64 levels, so the answer is false unless
        // window.id is met on the way.
        for (int depth = 0; depth < 64 && current > PointerRoot && current != root; ++depth) {
            if (current == window.id) {
                inside = true;
                return;
            }
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            // When a window on the path has gone, the walk stops and the answer stays false.
            if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count)) return;
            if (children) XFree(children);
            current = parent;
        }
    });
    return inside;
}

bool X11WindowFocus::isOwnWindow(const WindowInfo& window)
{
    // The pid test needs _NET_WM_PID. Windows without it are then matched against this process's
    // native top-level windows.
    if (window.pid && *window.pid == QCoreApplication::applicationPid()) return true;
    // topLevelWindows needs a QGuiApplication. Under a plain QCoreApplication, only the pid test
    // applies.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (const QWindow* own : windows)
            if (own->handle() && quint64(own->winId()) == window.id) return true;
    }
    return false;
}

bool X11WindowFocus::exists(const WindowInfo& window)
{
    if (!m_connection || window.id == 0) return false;
    Display* display = m_connection->display();
    Status status = 0;
    // A destroyed window answers with BadWindow, which the trap swallows.
    m_connection->trapErrors([&] {
        XWindowAttributes attributes;
        status = XGetWindowAttributes(display, window.id, &attributes);
    });
    // XGetWindowAttributes returns nonzero on success. If the call fails, status keeps its initial
    // 0.
    return status != 0;
}

void X11WindowFocus::activate(const WindowInfo& window)
{
    if (!m_connection) return;
    Display* display = m_connection->display();
    const Window root = m_connection->rootWindow();
    if (hasWindowManager()) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        // Following EWMH, the message names the target window and is sent to the root with the
        // substructure masks, where the window manager receives it.
        event.xclient.window = window.id;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // source: a pager, which window managers obey
        event.xclient.data.l[1] = CurrentTime;
        m_connection->trapErrors([&] {
            XSendEvent(
                display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        });
        return;
    }
    // Without a window manager, raise and focus the window directly. RevertToPointerRoot sends the
    // focus to PointerRoot if this window becomes unviewable.
    m_connection->trapErrors([&] {
        XRaiseWindow(display, window.id);
        XSetInputFocus(display, window.id, RevertToPointerRoot, CurrentTime);
    });
}

} // namespace platform
