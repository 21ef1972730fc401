#pragma once
// CFont: the glyph metrics of a bitmap font. The picture is a grid of
// 16 x 16 cells; cell n holds the glyph of character code n + 32 (codes
// below 32 use cell code + 224) and cells 128..255 a second style of the
// same characters. The width file gives each cell's advance in texels:
//
//   [Chars]
//   0: 12
//   1 = 9
//
// The picture itself is an image material chosen by the caller, so one
// width file can serve several pictures.

#include <array>
#include <cstdint>
#include <string>

class CFont {
public:
  static constexpr int kCells = 256;
  static constexpr const char* kDelimiters = " \t\n\r:=";

  // Reads the width file; a missing file leaves every width 0.
  explicit CFont(const std::string& file);

  // width[cell] + extra spacing; 0 for a cell outside 0..255.
  int GetAdvance(int cell) const;
  int Width(int cell) const { return cell < 0 || cell >= kCells ? 0 : widths_[static_cast<std::size_t>(cell)]; }

  float LetterSpacing() const { return letterSpacing_; }
  void SetLetterSpacing(float spacing) { letterSpacing_ = spacing; }
  int ExtraSpacing() const { return extraSpacing_; }
  void SetExtraSpacing(int spacing) { extraSpacing_ = spacing; }
  // Texels between lines; -1 means the cell size.
  float LineHeight() const { return lineHeight_; }
  void SetLineHeight(float height) { lineHeight_ = height; }

  const std::string& Name() const { return name_; }
  bool IsLoaded() const { return loaded_; }

private:
  std::string name_;
  std::array<std::int32_t, kCells> widths_{};
  float letterSpacing_ = 0;
  std::int32_t extraSpacing_ = 0;
  float lineHeight_ = -1;
  bool loaded_ = false;
};
