#pragma once

namespace platform {

// Stored dates count seconds from 2001-01-01 00:00:00 UTC; this is that instant in seconds
// since 1970.
inline constexpr double kReferenceEpochSeconds = 978307200.0;

} // namespace platform
