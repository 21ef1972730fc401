/*
 * Reads a width file line by line into one advance width per glyph cell, stored in widths_.
 * GetAdvance then adds the shared extra spacing to a cell's width; cells out of range give 0.
 */
#include "render/font.h"

#include <cstdint>
#include <cstdlib>

#include "settings/text_reader.h"

namespace {

// A decimal number as atoi reads it; out-of-range values are clamped
// instead of overflowing.
std::int32_t ToInt(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  // For example, "3000000000" becomes 2147483647.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

} // namespace

CFont::CFont(const std::string& file) : name_(file) {
  CTextReader reader;
  if (!reader.Open(file)) return;
  loaded_ = true;
  TokenQueue tokens;
  for (;;) {
    tokens.Clear();
    reader.ReadTokens(tokens, kDelimiters);
    if (reader.IsEof()) break;
    if (tokens.Empty() || tokens.Front() == "[Char") continue;
    const std::int32_t cell = ToInt(tokens.At(0));
    // Lines with fewer than two tokens, or with a cell outside 0..kCells-1, are dropped. A cell
    // named twice keeps the last width read.
    if (tokens.Size() >= 2 && cell >= 0 && cell < kCells) widths_[static_cast<std::size_t>(cell)] = ToInt(tokens.At(1));
  }
}

int CFont::GetAdvance(int cell) const {
  if (cell < 0 || cell >= kCells) return 0;
  return widths_[static_cast<std::size_t>(cell)] + extraSpacing_;
}
