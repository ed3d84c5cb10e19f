#include "platform/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace platform {
namespace {

constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
int g_signalFds[2] = { -1, -1 };
std::atomic<bool> g_requested { false };
// Set by the handler itself: a signal counts from the moment it is caught, not from the event
// loop's turn that reads the pipe. A start-up on a crowded machine can take seconds before that
// turn, and must not spend them starting work the quit then has to stop.
std::atomic<bool> g_caught { false };
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets it");
// Touched on the main thread only.
bool g_loopRunning = false;

void onSignal(int)
{
    const int savedErrno = errno;
    g_caught.store(true, std::memory_order_relaxed);
    const char byte = 1;
    // Non-blocking: a burst of signals never stalls the handler; one byte is enough.
    [[maybe_unused]] const ssize_t written = ::write(g_signalFds[0], &byte, 1);
    errno = savedErrno;
}

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

void catchTerminationSignals()
{
    if (g_signalFds[0] >= 0) return;
    // Held back while the pipe and the handler are set up, so none arrives half-way.
    const sigset_t set = terminationSet();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) == 0) {
        for (const int fd : g_signalFds)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        struct sigaction action
        {
        };
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : kSignals)
            ::sigaction(signal, &action, nullptr);
    }
    // Also unblocks what a launcher left blocked: a pending signal reaches the handler now,
    // and later ones are not held back for ever.
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void quitOnTerminationSignals()
{
    catchTerminationSignals();
    if (g_signalFds[1] < 0) return;
    static QSocketNotifier* notifier = nullptr;
    if (notifier) return;
    notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        // Non-blocking, to the end: a burst leaves no bytes behind, and a wake-up with nothing
        // to read never blocks the main thread.
        char bytes[64];
        while (::read(g_signalFds[1], bytes, sizeof bytes) > 0) { }
        requestQuit();
    });
}

void requestQuit()
{
    g_requested = true;
    // quit() and exit() do nothing before the loop runs: that one then ends at its first turn.
    if (g_loopRunning) QCoreApplication::exit(0);
}

bool quitRequested()
{
    return g_requested || g_caught.load(std::memory_order_relaxed);
}

int runEventLoop()
{
    // Posted before the loop starts, so it is among the loop's first events.
    QTimer::singleShot(0, qApp, [] {
        g_loopRunning = true;
        if (quitRequested()) QCoreApplication::exit(0);
    });
    const int code = QCoreApplication::exec();
    g_loopRunning = false;
    return code;
}

} // namespace platform
