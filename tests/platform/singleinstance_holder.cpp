// Started by tst_singleinstance: claims the single-instance lock in the folder it is given, says
// "claimed" and then, by its second argument:
//   serve   runs an event loop and answers later starts, saying "shown" for each;
//   silent  never runs an event loop, so it never answers;
//   orphan  forks a child that keeps every descriptor and waits for ever, then ends itself
//           without letting go of anything, as a copy that aborted leaves its helpers behind.
//           The child's PID is printed.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <QCoreApplication>

#include "platform/SingleInstance.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    platform::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.claim()) return 3;
    std::printf("claimed\n");
    std::fflush(stdout);
    if (std::strcmp(argv[2], "serve") == 0) {
        QObject::connect(&instance, &platform::SingleInstance::activationRequested, [] {
            std::printf("shown\n");
            std::fflush(stdout);
        });
        return QCoreApplication::exec();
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
