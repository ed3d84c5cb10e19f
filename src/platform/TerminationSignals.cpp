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
// Touched on the main thread only.
bool g_loopRunning = false;

void onSignal(int)
{
    const int savedErrno = errno;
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
        ::fcntl(g_signalFds[0], F_SETFL, ::fcntl(g_signalFds[0], F_GETFL) | O_NONBLOCK);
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
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalFds[1], &byte, 1);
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
    return g_requested;
}

int runEventLoop()
{
    // Posted before the loop starts, so it is among the loop's first events.
    QTimer::singleShot(0, qApp, [] {
        g_loopRunning = true;
        if (g_requested) QCoreApplication::exit(0);
    });
    const int code = QCoreApplication::exec();
    g_loopRunning = false;
    return code;
}

} // namespace platform
