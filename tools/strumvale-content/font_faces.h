#pragma once
// The font files the generated fonts and pictures are rendered from (Debian
// font packages, see docs/content-licences.md), and a face loaded through
// FreeType for Cairo. STRUMVALE_FONT_DIR overrides the system font folder.

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace content {

inline constexpr const char* kFaceMain = "opentype/league-spartan/LeagueSpartan-Bold.otf";
inline constexpr const char* kFaceHandwriting = "truetype/humor-sans/Humor-Sans.ttf";
inline constexpr const char* kFaceSans = "truetype/liberation2/LiberationSans-Regular.ttf";
inline constexpr const char* kFaceSansBold = "truetype/liberation2/LiberationSans-Bold.ttf";
inline constexpr const char* kFaceSerif = "truetype/liberation2/LiberationSerif-Bold.ttf";
inline constexpr const char* kFaceSerifRegular = "truetype/liberation2/LiberationSerif-Regular.ttf";

// The full path of a face below the font folder.
std::string FontFacePath(const char* face);

// A font file opened with FreeType and wrapped as a Cairo font face, drawn
// without hinting so the result depends on the outlines only.
class Face {
public:
  explicit Face(const char* face);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool Ok() const { return face_ && cairoFace_; }
  FT_Face Ft() const { return face_; }
  cairo_font_face_t* Cairo() const { return cairoFace_; }
  // Selects this face at `size` texels per em on `cr`, unhinted, grey
  // anti-aliasing.
  void Use(cairo_t* cr, double size) const;

private:
  FT_Face face_ = nullptr;
  cairo_font_face_t* cairoFace_ = nullptr;
};

// Width of `text` in the face selected on `cr`.
double TextWidth(cairo_t* cr, const char* text);
// Adds the outline of `text` to the path with its baseline starting at (x, y),
// using the face's own glyphs and advances.
void TextPath(cairo_t* cr, const Face& face, const char* text, double x, double y);

} // namespace content
