/*
 * Implements the Parser's first-error reporting and count bounds, plus write helpers that keep
 * strings and index tables in the layout the readers expect.
 */
#include "formats/parse_support.h"

#include <algorithm>
#include <cstring>

namespace formats::detail {

// Only the first message is kept, for example "tmd: mesh 3: … (at byte 120)". Later calls still
// mark the reader failed and return false.
bool Parser::Fail(std::string_view message) {
  if (message_.empty()) {
    message_ = std::string(format_) + ": " + record_;
    if (index_ >= 0) message_ += " " + std::to_string(index_);
    message_ += ": ";
    message_ += message;
    message_ += " (at byte " + std::to_string(in.Offset()) + ")";
  }
  in.Fail();
  return false;
}

bool Parser::Count(std::uint32_t& count, std::size_t minElementSize, const char* what) {
  count = in.U32();
  // Checked first so that a truncated count is reported as the file ending, not as a failed bound.
  if (!Ok()) return false;
  return Bounded(count, minElementSize, what);
}

bool Parser::Bounded(std::uint64_t count, std::size_t elementSize, const char* what) {
  if (in.Fits(count, elementSize)) return true;
  return Fail(std::string(what) + " count " + std::to_string(count) + " does not fit in the " +
              std::to_string(in.Remaining()) + " bytes left");
}

bool Parser::Finish(bool ok, std::string* error) const {
  if (error) *error = ok ? std::string() : message_;
  return ok;
}

void WriteU32Table(ByteWriter& out, const std::vector<std::uint32_t>& values, std::size_t count) {
  // Values beyond count are not written. For example, two values with a count of 4 give the two
  // values, then 0, 0.
  std::size_t stored = std::min(values.size(), count);
  if (stored) out.Bytes(values.data(), stored * sizeof(std::uint32_t));
  for (std::size_t i = stored; i < count; ++i) out.U32(0);
}

void WriteText(ByteWriter& out, std::string_view text) { out.ZString(text.substr(0, text.find('\0'))); }

void WriteFixedName(ByteWriter& out, std::string_view name, std::size_t width) {
  if (width == 0) return;
  // Keeps at most width − 1 bytes, so the zero padding from FixedString supplies the terminator.
  out.FixedString(name.substr(0, width - 1), width);
}

bool StartsWithTag(std::span<const std::uint8_t> bytes, std::string_view text) {
  // Requiring size > text.size() keeps the byte at bytes[text.size()] in range.
  return bytes.size() > text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0 &&
         bytes[text.size()] == 0;
}

} // namespace formats::detail
