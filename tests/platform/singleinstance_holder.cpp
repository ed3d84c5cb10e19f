// Started by tst_singleinstance: another start of the app. It claims the single-instance lock in
// the folder it is given ("-": the one the app would use), says "claimed" and then, by its
// second argument:
//   serve     runs an event loop and answers later starts, saying "shown" for each; a
//             termination signal ends it as it ends the app;
//   slowquit  as serve, but after a termination signal it says "leaving" and takes 1.5 s more
//             to end, as the app does while it waits for its workers;
//   silent    never runs an event loop, so it never answers;
//   orphan    forks a child that keeps every descriptor and waits for ever, then ends itself
//             without letting go of anything, as a copy that aborted leaves its helpers behind.
//             The child's PID is printed.
// A third argument sets how long it waits for a running copy's answer, in milliseconds.
// When it does not claim, its exit status says why: 3 the running copy showed itself, 4 it did
// not answer, 5 no lock could be had, 6 a quit came while it waited.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

int main(int argc, char* argv[])
{
    platform::catchTerminationSignals();
    QCoreApplication app(argc, argv);
    platform::quitOnTerminationSignals();
    if (argc < 3) return 2;
    const QString folder = std::strcmp(argv[1], "-") == 0
        ? platform::SingleInstance::runtimeFolder()
        : QString::fromLocal8Bit(argv[1]);
    platform::SingleInstance instance(folder);
    if (argc > 3) instance.setAnswerWait(std::atoi(argv[3]));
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
    }
    std::printf("claimed\n");
    std::fflush(stdout);
    const bool slowQuit = std::strcmp(argv[2], "slowquit") == 0;
    if (std::strcmp(argv[2], "serve") == 0 || slowQuit) {
        QObject::connect(&instance, &platform::SingleInstance::activationRequested, [] {
            std::printf("shown\n");
            std::fflush(stdout);
        });
        const int code = platform::runEventLoop();
        if (slowQuit) {
            std::printf("leaving\n");
            std::fflush(stdout);
            QThread::msleep(1500);
        }
        return code;
    }
    if (std::strcmp(argv[2], "silent") == 0) {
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
