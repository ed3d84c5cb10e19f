#pragma once

namespace platform {

// Programs other than the caller that are ready to run right now, across the machine (the
// median of a few readings of /proc/stat a couple of milliseconds apart); -1 when unknown.
int otherRunnableTasks();

// Recogniser threads for `cores` physical cores with `otherRunnable` tasks competing: one per
// core on a quiet machine, one per core left free, never fewer than half the cores (fewer
// threads only lose time when the scheduler shares the cores anyway).
int threadsForLoad(int cores, int otherRunnable);

} // namespace platform
