// Started by tst_singleinstance: another start of the app. It claims the single-instance lock in
// the stores' folder it is given, listening in the socket folder it is given ("-" for either:
// the one the app would use), says "claimed" and then, by its third argument:
//   serve     runs an event loop and answers later starts, saying "shown" for each; a
//             termination signal ends it as it ends the app;
//   slowquit  as serve, but after a termination signal it says "leaving" and does not end
//             until a line comes on its input, as the app waits for its workers;
//   silent    never runs an event loop, so it never answers;
//   orphan    forks a child that keeps every descriptor and waits for ever, then ends itself
//             without letting go of anything, as a copy that aborted leaves its helpers behind.
//             The child's PID is printed.
// A fourth argument sets how long it waits for a running copy's answer, in milliseconds.
// When it does not claim, its exit status says why: 3 the running copy showed itself, 4 it did
// not answer, 5 no lock could be had, 6 a quit came while it waited, 7 the running copy could
// not be reached.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <QCoreApplication>

#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

int main(int argc, char* argv[])
{
    platform::catchTerminationSignals();
    QCoreApplication app(argc, argv);
    platform::quitOnTerminationSignals();
    if (argc < 4) return 2;
    const QString stores = std::strcmp(argv[1], "-") == 0 ? platform::SingleInstance::storesFolder()
                                                          : QString::fromLocal8Bit(argv[1]);
    const QString sockets = std::strcmp(argv[2], "-") == 0
        ? platform::SingleInstance::runtimeFolder()
        : QString::fromLocal8Bit(argv[2]);
    platform::SingleInstance instance(stores, sockets);
    if (argc > 4) instance.setAnswerWait(std::atoi(argv[4]));
    using Claim = platform::SingleInstance::Claim;
    switch (instance.claim([] { return platform::quitRequested(); })) {
    case Claim::claimed:
        break;
    case Claim::shownRunning:
        return 3;
    case Claim::notResponding:
        return 4;
    case Claim::unavailable:
        return 5;
    case Claim::quitRequested:
        return 6;
    case Claim::unreachable:
        return 7;
    }
    std::printf("claimed\n");
    std::fflush(stdout);
    const bool slowQuit = std::strcmp(argv[3], "slowquit") == 0;
    if (std::strcmp(argv[3], "serve") == 0 || slowQuit) {
        QObject::connect(&instance, &platform::SingleInstance::activationRequested, [] {
            std::printf("shown\n");
            std::fflush(stdout);
        });
        const int code = platform::runEventLoop();
        if (slowQuit) {
            std::printf("leaving\n");
            std::fflush(stdout);
            // Still holding the lock, with no event loop, until the test lets it go.
            char line[16];
            if (!std::fgets(line, sizeof line, stdin)) return 1;
        }
        return code;
    }
    if (std::strcmp(argv[3], "silent") == 0) {
        for (;;)
            ::pause();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;)
            ::pause();
    }
    std::printf("%d\n", int(child));
    std::fflush(stdout);
    ::_exit(0);
}
