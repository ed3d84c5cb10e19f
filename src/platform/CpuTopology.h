#pragma once

namespace platform {

// Cores this process may run on, counting each physical core once (hyper-threads share
// one core's arithmetic units, which whisper.cpp saturates).
int physicalCoreCount();

} // namespace platform
