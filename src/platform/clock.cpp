/*
 * Wraps the monotonic POSIX clock and an interrupt-proof sleep.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

double SecondsNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double MillisecondsNow() { return SecondsNow() * 1000.0; }

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  // 1500 ms becomes 1 s and 500000000 ns.
  timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time still left back into wait, so each retry sleeps only the rest.
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

} // namespace platform
