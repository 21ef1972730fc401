/*
 * Formats printf-style text into a string of exactly the needed length, and splits comma-separated
 * text into its non-empty pieces.
 */
#include "exporters/common/text.h"

#include <cstdarg>
#include <cstdio>

namespace exporters {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // This measuring pass works on a copy, because one vsnprintf call uses up a va_list and `args`
  // is still needed for the real write.
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (length > 0) {
    out.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  return out;
}

std::vector<std::string> SplitCommaList(std::string_view text) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    // E.g. "a,,b," yields "a" and "b".
    if (!piece.empty()) pieces.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return pieces;
}

} // namespace exporters
