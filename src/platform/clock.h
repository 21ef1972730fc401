#pragma once
// Monotonic high-resolution time and sleeping.

namespace platform {

// Seconds on a monotonic clock with nanosecond resolution (arbitrary origin).
double SecondsNow();

// Milliseconds on the same clock.
double MillisecondsNow();

void SleepMilliseconds(int milliseconds);

} // namespace platform
