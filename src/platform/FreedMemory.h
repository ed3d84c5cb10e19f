#pragma once

namespace platform {

// Hands memory freed after a one-off large allocation (a long record parsed at start) back to
// the system: the allocator keeps it otherwise, and a tray app runs for days.
void returnFreedMemory();

} // namespace platform
