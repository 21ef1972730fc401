#pragma once
// Whole-file reading by a path as the operating system takes it (no
// case-insensitive resolving: platform::ReadFile adds that for game names).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace base {

// Reads a whole file. Fails (returns false, `out` empty) when the file cannot
// be opened, cannot be read or is larger than maxBytes.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out,
                   std::size_t maxBytes = std::size_t{1} << 30);

} // namespace base
