#pragma once

#include <optional>

#include <QProcess>

// Another process holding `count` sleeping threads, as a desktop with a browser and an IDE
// does (1,000-3,000): the bench runs its own binary again as that process. A bench's main()
// starts with `if (const auto code = SleepingThreads::runChild(argc, argv)) return *code;`.
class SleepingThreads
{
public:
    explicit SleepingThreads(int count);
    ~SleepingThreads();
    SleepingThreads(const SleepingThreads&) = delete;
    SleepingThreads& operator=(const SleepingThreads&) = delete;

    int started() const { return m_started; }

    // The child's whole life when this process was started as one; nothing otherwise.
    static std::optional<int> runChild(int argc, char** argv);

private:
    QProcess m_process;
    int m_started = 0;
};
