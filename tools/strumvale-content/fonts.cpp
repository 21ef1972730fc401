// The bitmap fonts: each a 1024 x 1024 picture of 16 x 16 cells of 64
// texels (cell n holds character n + 32; cells 128 and up the same
// characters in a second, highlighted style), its alpha picture and a width
// file of the advance of every cell. Glyphs are drawn centred in their cell
// as wide as their advance, with the baseline at the same height in every
// cell, so the label layout can put them side by side. Screens use letter
// spacing -4 and extra spacing 4: each glyph quad is then 4 texels wider than
// its advance, room for the outline.

#include "art_common.h"
#include "font_faces.h"
#include "generators.h"
#include "image_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace content {
namespace {

constexpr int kCell = 64;
constexpr int kGrid = 16;
constexpr int kSize = kCell * kGrid;

struct BankStyle {
  std::uint32_t fillTop;
  std::uint32_t fillBottom;
  std::uint32_t outline;
  double outlineWidth; // texels outside the glyph edge; 0 for none
  double shadow;       // drop shadow offset in texels; 0 for none
};

enum class Glyphs {
  Text,
  TextWithStars, // "*" a filled star, "^" an empty one
};

struct FontSpec {
  const char* image;  // colour picture; the alpha picture adds "a"
  const char* widths; // width file written, or nullptr
  const char* face;   // font file
  double pixelSize;   // em size in texels
  double baseline;    // from the cell top
  BankStyle banks[2];
  Glyphs glyphs;
  std::uint32_t matte;
  double slant; // horizontal shear, for a leaning hand
};

// Advance of a character in texels at the current font, 0 when missing.
double Advance(cairo_t* cr, const Face& face, char32_t c) {
  const FT_UInt index = FT_Get_Char_Index(face.Ft(), c);
  if (index == 0 && c != ' ') return 0;
  cairo_glyph_t glyph{index, 0, 0};
  cairo_text_extents_t extents;
  cairo_glyph_extents(cr, &glyph, 1, &extents);
  return extents.x_advance;
}

// A five-pointed star path centred at (cx, cy).
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? inner : outer;
    const double a = -M_PI / 2 + i * M_PI / 5;
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// Fills the current path in the style: shadow, outline, then the gradient
// fill from `top` to `bottom` (user coordinates). Consumes the path.
void PaintStyled(cairo_t* cr, const BankStyle& bank, double top, double bottom) {
  art::TextStyle style;
  style.fillTop = bank.fillTop;
  style.fillBottom = bank.fillBottom;
  style.outline = bank.outline;
  style.outlineWidth = bank.outlineWidth;
  style.shadow = bank.shadow;
  art::PaintPath(cr, style, top, bottom);
}

std::string WidthFile(const std::array<int, 256>& widths) {
  std::string text = "[Chars]\n";
  char line[32];
  for (int cell = 0; cell < 256; ++cell) {
    std::snprintf(line, sizeof line, "%d: %d\n", cell, widths[std::size_t(cell)]);
    text += line;
  }
  return text;
}

// Draws one font. With `fixedWidths` each glyph is squeezed or stretched to
// that advance (a picture sharing another font's width file); otherwise the
// widths are the face's own and returned in `widths`.
bool DrawFont(Output& out, const FontSpec& spec, const std::array<int, 256>* fixedWidths,
              std::array<int, 256>& widths) {
  Face face(spec.face);
  if (!face.Ok()) {
    out.Fail(std::string(spec.image) + ": cannot open the font " + FontFacePath(spec.face));
    return false;
  }
  Canvas canvas(kSize, kSize);
  cairo_t* cr = canvas.cr();
  face.Use(cr, spec.pixelSize);
  widths.fill(0);
  const double capTop = spec.baseline - spec.pixelSize * 0.72;
  for (int bank = 0; bank < 2; ++bank) {
    const BankStyle& style = spec.banks[bank];
    for (char32_t c = 32; c < 127; ++c) {
      const int cell = int(c) - 32 + 128 * bank;
      const double cellX = (cell % kGrid) * kCell;
      const double cellY = (cell / kGrid) * kCell;
      const bool star = spec.glyphs == Glyphs::TextWithStars && (c == '*' || c == '^');
      const FT_UInt index = FT_Get_Char_Index(face.Ft(), c);
      if (!star && c != ' ' && index == 0) continue;
      const double own = star ? spec.pixelSize * 0.9 : Advance(cr, face, c);
      // The ink of the glyph relative to its pen position, sheared, with the
      // outline and shadow around it.
      cairo_glyph_t glyph{index, 0, 0};
      cairo_text_extents_t ink;
      cairo_glyph_extents(cr, &glyph, 1, &ink);
      const double haloLeft = style.outlineWidth > 0 ? style.outlineWidth + 0.5 : 0;
      const double haloRight = haloLeft + (style.shadow > 0 ? style.shadow + 0.5 : 0);
      double scaleX = 1;
      auto inkRange = [&](double& lo, double& hi) {
        lo = scaleX * ink.x_bearing - spec.slant * (ink.y_bearing + ink.height) - haloLeft;
        hi = scaleX * (ink.x_bearing + ink.width) - spec.slant * ink.y_bearing + haloRight;
      };
      double lo = 0;
      double hi = 0;
      int advance;
      if (fixedWidths) {
        // Fit the glyph to the given advance.
        advance = (*fixedWidths)[std::size_t(cell)];
        scaleX = own > 0 ? advance / own : 1.0;
      } else {
        // The face's advance, widened where outline and shadow need it.
        inkRange(lo, hi);
        advance =
            star || c == ' ' ? int(std::lround(own)) : std::max(int(std::lround(own)), int(std::ceil(hi - lo)) - 3);
      }
      widths[std::size_t(cell)] = advance;
      if (advance <= 0 || c == ' ') continue;
      cairo_save(cr);
      cairo_rectangle(cr, cellX, cellY, kCell, kCell);
      cairo_clip(cr);
      const double left = cellX + (kCell - advance) / 2.0;
      if (star) {
        const double r = spec.pixelSize * 0.4;
        const double cx = left + advance / 2.0;
        const double cy = cellY + spec.baseline - r * 0.85;
        StarPath(cr, cx, cy, r, r * 0.45);
        if (c == '^') {
          StarPath(cr, cx, cy, r - 4.5, (r - 4.5) * 0.42);
          cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        }
        PaintStyled(cr, style, cellY + capTop, cellY + spec.baseline);
      } else {
        // Keep the ink inside the advance plus the 2 texels each side the
        // label quads add: squeeze it if it is too wide, then slide it in.
        inkRange(lo, hi);
        const double room = advance + 3.0;
        if (hi - lo > room && ink.width > 0) {
          const double fixedPart = hi - lo - scaleX * ink.width;
          scaleX = std::max(0.5 * scaleX, (room - fixedPart) / ink.width);
          inkRange(lo, hi);
        }
        double shift = 0;
        if (lo < -1.5) shift = -1.5 - lo;
        if (hi + shift > advance + 1.5) shift = advance + 1.5 - hi;
        cairo_translate(cr, left + shift, cellY + spec.baseline);
        cairo_matrix_t shear = {scaleX, 0, -spec.slant, 1, 0, 0};
        cairo_transform(cr, &shear);
        cairo_glyph_path(cr, &glyph, 1);
        PaintStyled(cr, style, capTop - spec.baseline, 0);
      }
      cairo_restore(cr);
    }
  }
  bool ok = WriteImagePair(out, spec.image, canvas, spec.matte);
  if (spec.widths) ok = out.WriteText(spec.widths, WidthFile(widths)) && ok;
  return ok;
}

} // namespace

void WriteFonts(Output& out) {
  // The main font: heavy geometric capitals, white hot to amber, with a
  // black outline and shadow; the highlight style burns yellow to red.
  const FontSpec mainFont{"FONT/font.png",
                          "FONT/font.ini",
                          kFaceMain,
                          46,
                          48,
                          {{0xFFFFFF, 0xF2A93B, 0x120A04, 2.2, 2.0}, {0xFFF7A0, 0xFF4A10, 0x1A0500, 2.2, 2.0}},
                          Glyphs::Text,
                          0x120A04,
                          0};
  std::array<int, 256> mainWidths{};
  DrawFont(out, mainFont, nullptr, mainWidths);

  // Handwriting in ballpoint ink on the set list paper; it shares the main
  // font's width file, so every glyph is fitted to the main font's advance.
  const FontSpec handwriting{"FONT/handwriting.png",
                             nullptr,
                             kFaceHandwriting,
                             50,
                             48,
                             {{0x1B2A78, 0x15205E, 0, 0, 0}, {0xB3161B, 0x8E0F13, 0, 0, 0}},
                             Glyphs::Text,
                             0x1B2A78,
                             0.12};
  std::array<int, 256> unused{};
  DrawFont(out, handwriting, &mainWidths, unused);

  // A clean sans for the play screen texts: white with a thin dark edge so it
  // reads over the stage; amber when highlighted.
  const FontSpec arial{"FONT/arial.png",
                       "FONT/arial.ini",
                       kFaceSans,
                       46,
                       47,
                       {{0xFFFFFF, 0xE4E4E4, 0x101010, 1.6, 1.5}, {0xFFE27A, 0xF59A1E, 0x1A0C00, 1.6, 1.5}},
                       Glyphs::Text,
                       0x101010,
                       0};
  std::array<int, 256> arialWidths{};
  DrawFont(out, arial, nullptr, arialWidths);

  // Newspaper serif in printer's ink, "*" and "^" the review's filled and
  // empty stars; the second style is red ink.
  const FontSpec newsprint{"FONT/newsprint.png",
                           "FONT/newsprint.ini",
                           kFaceSerif,
                           50,
                           48,
                           {{0x1C1A17, 0x1C1A17, 0, 0, 0}, {0x8E1A12, 0x8E1A12, 0, 0, 0}},
                           Glyphs::TextWithStars,
                           0x1C1A17,
                           0};
  std::array<int, 256> newsWidths{};
  DrawFont(out, newsprint, nullptr, newsWidths);
}

} // namespace content
