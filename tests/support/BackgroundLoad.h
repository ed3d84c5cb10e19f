#pragma once

#include <vector>

#include <sys/types.h>

// CPU-bound child processes that stand for the user's other programs; killed with the object.
class BackgroundLoad
{
public:
    explicit BackgroundLoad(int processes);
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::vector<pid_t> m_children;
};
