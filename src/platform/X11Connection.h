#pragma once

#include <functional>

#include <QObject>

struct _XDisplay;
class QSocketNotifier;

namespace platform {

// Our own Xlib connection to the session's X server, shared by the shortcut, focus and
// key-injection backends. Events are read on the main thread through a socket notifier, so
// nothing blocks. X errors on this connection are collected instead of ending the process.
class X11Connection : public QObject
{
    Q_OBJECT
public:
    // The process's one connection, opened on first use; null when there is no X11 display
    // (no DISPLAY, or it cannot be opened).
    static X11Connection* forProcess();
    // Whether an X11 display can be opened at all; asks the server once and lets go.
    static bool displayAvailable();
    ~X11Connection() override;

    _XDisplay* display() const { return m_display; }
    unsigned long rootWindow() const { return m_root; }
    bool hasXTest() const { return m_hasXTest; }

    // Runs the requests in `requests`, waits for the server to process them and returns the
    // first X error code they caused (0 when none).
    int trapErrors(const std::function<void()>& requests);

    // Requests that read replies may pull events into Xlib's queue, where the socket notifier
    // no longer sees them: call this after such requests.
    void scheduleEventRead();

signals:
    void keyEvent(bool pressed, unsigned keycode, unsigned state);

private:
    explicit X11Connection(_XDisplay* display);
    void readEvents();

    _XDisplay* m_display;
    unsigned long m_root;
    bool m_hasXTest = false;
    bool m_readScheduled = false;
    QSocketNotifier* m_notifier;
};

} // namespace platform
