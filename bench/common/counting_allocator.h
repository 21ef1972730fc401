#pragma once
// Global operator new and delete replaced by counting versions, for
// benchmarks that check a frame allocates nothing. Link
// bench/common/counting_allocator.cpp into the benchmark program.

#include <cstdint>

namespace bench {

// Calls of operator new (any form) since the program started.
std::uint64_t Allocations();

} // namespace bench
