#pragma once

namespace platform {

// SIGTERM, SIGINT and SIGHUP end the event loop through a self-pipe, so the process
// leaves as on "Quit" instead of dying mid-write.
void quitOnTerminationSignals();

} // namespace platform
