// Started by tst_engineaborts: two threads fail one of whisper.cpp's internal checks at once,
// as several workers of one computation do. With "report" the app's handling is set up first,
// as main does; with "bare" the engine's own handling runs.
#include <cstring>
#include <thread>

#include <ggml.h>

#include "platform/EngineAborts.h"

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) platform::reportEngineAborts();
    std::thread other([] { GGML_ABORT("the second worker's check failed"); });
    GGML_ABORT("the first worker's check failed");
}
