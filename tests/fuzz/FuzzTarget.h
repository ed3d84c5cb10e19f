#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>

// One fuzz target per decoder of outside bytes. Built with clang and libFuzzer, each target is
// its own fuzzer (scripts/fuzz); in the normal suite every target replays its corpus.
namespace fuzzing {

using Target = void (*)(const QByteArray& input);

// The corpus replay's list of targets, by name (the name of the target's corpus folder).
bool add(const char* name, Target target);

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace fuzzing

// A property every input must keep; a broken one aborts, which libFuzzer reports as a crash.
#define FUZZ_EXPECT(condition, what)                                                               \
    do {                                                                                           \
        if (!(condition)) fuzzing::fail(what);                                                     \
    } while (false)

#ifdef QUILLMAR_LIBFUZZER
#define QUILLMAR_FUZZ_TARGET(name)                                                                 \
    static void fuzz_##name(const QByteArray& input);                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                        \
    {                                                                                              \
        fuzz_##name(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));             \
        return 0;                                                                                  \
    }                                                                                              \
    static void fuzz_##name(const QByteArray& input)
#else
#define QUILLMAR_FUZZ_TARGET(name)                                                                 \
    static void fuzz_##name(const QByteArray& input);                                              \
    [[maybe_unused]] static const bool registered_##name = fuzzing::add(#name, fuzz_##name);       \
    static void fuzz_##name(const QByteArray& input)
#endif
