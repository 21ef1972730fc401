#pragma once
// Debug trace output: written to stderr when the environment variable
// STRUMVALE_TRACE is 1, otherwise dropped.

namespace platform {

bool TraceEnabled();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace platform
