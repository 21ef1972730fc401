/*
 * Prints printf-style debug output to stderr only when an environment variable is exactly "1"; the
 * variable is read once, on first use.
 */
#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

bool TraceEnabled() {
  static const bool enabled = [] {
    const char* value = std::getenv("STRUMVALE_TRACE");
    return value && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

void Trace(const char* format, ...) {
  if (!TraceEnabled()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

} // namespace platform
