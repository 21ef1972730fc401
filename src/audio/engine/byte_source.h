#pragma once
// Random-access byte input for the decoders: an open file (streams read it
// while they play) or a block of memory (tests and fuzzers).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace audio::engine {

class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Reads up to `count` bytes at the current offset; returns the bytes read.
  virtual std::size_t Read(void* out, std::size_t count) = 0;
  virtual bool Seek(std::uint64_t offset) = 0;
  virtual std::uint64_t Tell() const = 0;
  virtual std::uint64_t Size() const = 0;

  // Reads exactly `count` bytes or fails.
  bool ReadExact(void* out, std::size_t count) { return Read(out, count) == count; }
};

// Opens a file by a game name (any case, either separator); null when it
// cannot be opened or its size cannot be found.
std::unique_ptr<ByteSource> OpenFileSource(std::string_view name);

// Reads from a copy of `bytes`.
std::unique_ptr<ByteSource> MemorySource(std::span<const std::uint8_t> bytes);

} // namespace audio::engine
