#pragma once

namespace platform {

// whisper.cpp ends the process when one of its internal checks fails. Left to itself, its ggml
// first forks a debugger helper for each failing thread; with several failing at once those
// helpers wait on each other for ever, keep every descriptor the app had (the single-instance
// lock among them) and ignore SIGTERM. Called first thing in main, before any thread exists:
// no helper is forked, and the failure is logged before the process ends.
void reportEngineAborts();

} // namespace platform
