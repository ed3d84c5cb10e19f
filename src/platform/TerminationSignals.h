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

// Ends the main event loop, or, before it runs, makes it end as soon as it starts: a quit that
// comes while the app is still starting is not lost. Unlike QCoreApplication::quit(), no
// window can refuse it.
void requestQuit();

// True once a quit was requested or a termination signal caught, also while the event loop is
// not running: the start-up asks it between its steps, and stops starting once it is true.
bool quitRequested();

// Runs the main event loop until a quit is requested; returns its exit code.
int runEventLoop();

} // namespace platform
