/*
 * Starts this same binary again as a child that parks the requested number of threads in pause(),
 * prints how many it started, and exits once its input closes. The constructor waits for that
 * line, and the destructor closes the child's input to end it. runChild has to run first in main()
 * so that the child never reaches the bench itself.
 */
#include "SleepingThreads.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <QCoreApplication>

namespace {

constexpr char kChildOption[] = "--sleeping-threads-child";

// Threads that sleep until the parent closes the child's input.
int holdThreads(int count)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // A small stack keeps thousands of idle threads cheap in memory.
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    int started = 0;
    for (int i = 0; i < count; ++i) {
        pthread_t thread;
        // A failed creation is only skipped, so the reported count can be below `count`.
        if (pthread_create(
                &thread, &attributes,
                [](void*) -> void* {
                    for (;;)
                        pause();
                },
                nullptr)
            == 0)
            ++started;
    }
    // The parent drops the first six characters ("ready ") and parses the rest.
    std::printf("ready %d\n", started);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) { }
    // _exit ends every thread at once without running static destructors.
    _exit(0);
}

} // namespace

SleepingThreads::SleepingThreads(int count)
{
    // No child for zero or a negative count, and started() stays 0.
    if (count <= 0) return;
    m_process.start(QCoreApplication::applicationFilePath(),
        { QString::fromLatin1(kChildOption), QString::number(count) });
    while (m_process.waitForReadyRead(60000))
        if (m_process.canReadLine()) break;
    // "ready 1500" gives 1500; if no whole line came within the waits, what is read parses as 0.
    m_started = m_process.readLine().trimmed().mid(6).toInt();
}

SleepingThreads::~SleepingThreads()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    // Closing the input ends the child's read loop, and a child still running after 10 s is
    // killed.
    if (!m_process.waitForFinished(10000)) m_process.kill();
}

std::optional<int> SleepingThreads::runChild(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], kChildOption) != 0) return std::nullopt;
    return holdThreads(std::atoi(argv[2]));
}
