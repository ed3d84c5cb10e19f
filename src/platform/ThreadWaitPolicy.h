#pragma once

#include <QString>

namespace platform {

// How whisper.cpp's worker threads wait for each other. ggml's OpenMP runtime (libgomp) reads
// its waiting settings once, when it is loaded; any executable that links the recogniser sets
// them before that (see the .cpp), unless the environment already has them.
class ThreadWaitPolicy
{
public:
    // The spin count set when the environment names none.
    static constexpr const char* kSpinCount = "1000";
    // "OMP_WAIT_POLICY=... GOMP_SPINCOUNT=..." as the runtime saw them at start.
    static QString inEffect();
};

} // namespace platform
