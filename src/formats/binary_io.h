#pragma once
// Little-endian binary reading and writing shared by every binary file
// format, by the game's loaders and by the exporters.
//
// ByteReader reads from memory. Reads past the end return 0 (or an empty
// string) and set a sticky failure flag, so a loader can read a record and
// check once. Counts read from a file must be checked with Fits() before
// anything is allocated from them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

class ByteReader {
public:
  ByteReader() = default;
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit ByteReader(std::span<const std::uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  std::uint8_t U8();
  std::int8_t I8();
  std::uint16_t U16();
  std::int16_t I16();
  std::uint32_t U32();
  std::int32_t I32();
  float F32();

  // Bytes up to a zero byte; the zero is consumed. Without a terminator the
  // rest of the data is returned and the reader fails.
  std::string ZString();
  // A field of exactly `width` bytes; the text ends at the first zero.
  std::string FixedString(std::size_t width);
  // Copies `count` bytes; on a short read copies nothing and fails.
  bool Bytes(void* out, std::size_t count);

  bool Skip(std::size_t count);
  bool Seek(std::size_t offset);

  // True when `count` elements of at least `minElementSize` bytes each could
  // still be read. Use it to bound counts before allocating.
  bool Fits(std::uint64_t count, std::size_t minElementSize) const;

  std::size_t Offset() const { return pos_; }
  std::size_t Size() const { return size_; }
  std::size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  bool Failed() const { return failed_; }
  void Fail() { failed_ = true; }

private:
  bool Take(std::size_t count, const std::uint8_t*& out);

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

class ByteWriter {
public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
  void U16(std::uint16_t v);
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v);
  // The text followed by one zero byte.
  void ZString(std::string_view text);
  // Exactly `width` bytes: the text cut to width and padded with zeros.
  void FixedString(std::string_view text, std::size_t width);
  void Bytes(const void* data, std::size_t count);

  // Overwrites a 32-bit value written earlier (for offsets known later).
  void PatchU32(std::size_t offset, std::uint32_t v);

  std::size_t Size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& Data() const { return bytes_; }
  std::vector<std::uint8_t>& Data() { return bytes_; }

private:
  std::vector<std::uint8_t> bytes_;
};

// Writes a whole file through a temporary file in the same directory that is
// renamed over the target, so a failed write never leaves a truncated file.
// Returns false, leaving any old file intact, when a step fails.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace formats
