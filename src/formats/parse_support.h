#pragma once
// Internal helpers shared by the asset readers and writers of this folder:
// a reader with first-error reporting and bounded counts, and bulk copies of
// packed little-endian arrays.

#include "formats/binary_io.h"

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace formats::detail {

static_assert(std::endian::native == std::endian::little, "the bulk array copies assume a little-endian host");

// Wraps a ByteReader for one file. Every refusal goes through Fail, which
// keeps the first message together with the record being read and the byte
// offset, and returns false so readers can write `return p.Fail(...)`.
class Parser {
public:
  Parser(std::span<const std::uint8_t> bytes, const char* format) : in(bytes), format_(format) {}

  ByteReader in;

  // Names the record being read, for error messages ("mesh", 3).
  void At(const char* record, std::int64_t index = -1) {
    record_ = record;
    index_ = index;
  }

  bool Fail(std::string_view message);
  // False (with a "file ends" message) once any read ran past the end.
  bool Ok() { return !in.Failed() || Fail("the file ends inside this record"); }
  // Reads a u32 count and refuses it when `count` elements of at least
  // `minElementSize` bytes cannot follow.
  bool Count(std::uint32_t& count, std::size_t minElementSize, const char* what);
  // Refuses `count` elements of `elementSize` bytes that cannot follow.
  bool Bounded(std::uint64_t count, std::size_t elementSize, const char* what);

  // Copies `count` packed elements; refuses a count the bytes cannot hold.
  template <class T>
  bool Array(std::vector<T>& out, std::uint64_t count, const char* what) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!Bounded(count, sizeof(T), what)) return false;
    out.resize(static_cast<std::size_t>(count));
    if (count != 0 && !in.Bytes(out.data(), out.size() * sizeof(T))) return Ok();
    return true;
  }

  // Copies the first message to `error` (when given) and returns `ok`.
  bool Finish(bool ok, std::string* error) const;

private:
  const char* format_;
  const char* record_ = "header";
  std::int64_t index_ = -1;
  std::string message_;
};

template <class T>
void WriteArray(ByteWriter& out, const std::vector<T>& values) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (!values.empty()) out.Bytes(values.data(), values.size() * sizeof(T));
}

// Writes `values` as exactly `count` u32 entries: a shorter table is padded
// with index 0 so the file keeps the layout its counts announce.
void WriteU32Table(ByteWriter& out, const std::vector<std::uint32_t>& values, std::size_t count);

// A zero-terminated string; text after an embedded zero byte is not
// written, so the terminator the reader finds is always the one intended.
void WriteText(ByteWriter& out, std::string_view text);

// A name in a fixed field of `width` bytes that always keeps a terminating
// zero: a longer name keeps its first width − 1 bytes.
void WriteFixedName(ByteWriter& out, std::string_view name, std::size_t width);

// The bytes start with `text` followed by a zero byte.
bool StartsWithTag(std::span<const std::uint8_t> bytes, std::string_view text);

} // namespace formats::detail
