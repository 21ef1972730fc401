// `strumvale-tool inspect FONT.ini`: a bitmap font's metrics as the game
// loads them, with the glyph picture and its alpha picture beside it.

#include "base/path.h"
#include "command.h"
#include "json_output.h"
#include "platform/file_system.h"
#include "render/font.h"
#include "render/image.h"

#include <cstdio>

namespace tool {
namespace {

// Any .ini file is taken as a font by its extension alone; its content is not sniffed.
bool AcceptsFont(const std::string& path, std::span<const std::uint8_t>) {
  return base::LowerExtension(path) == ".ini";
}

// The picture of a glyph grid: "FONT/font.ini" -> "FONT/font.png".
Json PictureInfo(const std::string& path) {
  render::Image image;
  std::string error;
  // A missing picture is reported as absent without a load attempt; the existence check uses the
  // path as given, while loading uses the resolved path.
  if (!platform::FileExists(path)) return {{"file", path}, {"present", false}};
  if (!render::LoadImageFile(platform::ResolvePath(path), image, &error)) {
    return {{"file", path}, {"present", true}, {"error", error}};
  }
  return {{"file", path}, {"present", true}, {"width", image.width}, {"height", image.height}};
}

// Exits with 1 and no JSON when CFont does not load. Otherwise it counts as glyphs the cells whose
// width is positive, out of all kCells.
int InspectFont(const std::string& path, const Args&) {
  CFont font(path);
  if (!font.IsLoaded()) {
    std::fprintf(stderr, "strumvale-tool: %s is not loaded as a font\n", path.c_str());
    return 1;
  }
  Json widths = Json::array();
  int glyphs = 0;
  for (int cell = 0; cell < CFont::kCells; ++cell) {
    widths.push_back(font.Width(cell));
    if (font.Width(cell) > 0) ++glyphs;
  }
  // Drops the last four characters, the ".ini" that AcceptsFont requires, so "FONT/font.ini" gives
  // the pictures "FONT/font.png" and "FONT/fonta.png".
  const std::string stem = path.substr(0, path.size() - 4);
  const Json doc = {{"file", path},
                    {"letterSpacing", font.LetterSpacing()},
                    {"extraSpacing", font.ExtraSpacing()},
                    {"lineHeight", font.LineHeight()},
                    {"glyphsWithWidth", glyphs},
                    {"picture", PictureInfo(stem + ".png")},
                    {"alphaPicture", PictureInfo(stem + "a.png")},
                    {"widths", widths}};
  PrintJson(doc);
  return 0;
}

InspectorRegistrar registrar({"bitmap fonts .ini (glyph widths and spacing, with the glyph pictures)", AcceptsFont,
                              InspectFont});

} // namespace
} // namespace tool
