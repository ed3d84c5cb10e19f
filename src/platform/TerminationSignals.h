#pragma once

namespace platform {

// SIGTERM, SIGINT and SIGHUP end the event loop through a self-pipe, so the process
// leaves as on "Quit" instead of dying mid-write. A session may send them while the app is
// still starting, so they are caught in two steps:

// First thing in main, before any thread exists: from here on the signals are caught and
// wait in the pipe (also one that was pending at start, e.g. blocked by the launcher).
void catchTerminationSignals();

// Once the application object exists: a caught signal, earlier or later, ends the event loop.
void quitOnTerminationSignals();

// Whether a signal has been taken from the pipe; a start-up that ran events of its own before
// the event loop began checks it instead of entering the loop.
bool terminationRequested();

} // namespace platform
