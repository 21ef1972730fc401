#pragma once
// Drawing pieces shared by the menu, paper and play-screen pictures: the
// game's colours, styled text, the logo, glows and surface textures.

#include "font_faces.h"
#include "image_util.h"

#include <cstdint>
#include <functional>

namespace content::art {

// The palette: stage blacks, warm amber and orange, electric blue for Star
// Power, and the five fret colours.
inline constexpr std::uint32_t kStageBlack = 0x0B0A0E;
inline constexpr std::uint32_t kStageDark = 0x1A1614;
inline constexpr std::uint32_t kAmber = 0xF2A93B;
inline constexpr std::uint32_t kOrange = 0xFF6A1A;
inline constexpr std::uint32_t kHotYellow = 0xFFE27A;
inline constexpr std::uint32_t kCream = 0xFFF4DC;
inline constexpr std::uint32_t kElectric = 0x3FB8FF;
inline constexpr std::uint32_t kElectricWhite = 0xD8F4FF;
inline constexpr std::uint32_t kFretGreen = 0x2ECC40;
inline constexpr std::uint32_t kFretRed = 0xE8262B;
inline constexpr std::uint32_t kFretYellow = 0xF5D31C;
inline constexpr std::uint32_t kFretBlue = 0x1E7BFF;
inline constexpr std::uint32_t kFretOrange = 0xFF7A12;

struct TextStyle {
  std::uint32_t fillTop = 0xFFFFFF;
  std::uint32_t fillBottom = 0xFFFFFF;
  std::uint32_t outline = 0;
  double outlineWidth = 0; // beyond the glyph edge
  std::uint32_t glow = 0;
  double glowRadius = 0; // 0: no glow
  double glowAlpha = 0.5;
  double shadow = 0; // drop shadow offset
};

enum class Align {
  Left,
  Centre,
  Right
};

// Draws `text` (UTF-8) at `size` texels per em with its baseline at `y`.
// Returns the drawn width.
double DrawText(cairo_t* cr, const Face& face, double size, const char* text, double x, double y, Align align,
                const TextStyle& style);
// The largest size (at most `size`) at which `text` fits `width`.
double FitSize(cairo_t* cr, const Face& face, double size, const char* text, double width);

// Fills and strokes the current path as TextStyle says (glow, shadow,
// outline, gradient fill between `top` and `bottom`). Consumes the path.
void PaintPath(cairo_t* cr, const TextStyle& style, double top, double bottom);

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// The game's title logo centred at (cx, cy), `size` texels per em.
void DrawLogo(cairo_t* cr, double cx, double cy, double size);

// A dark stage: vertical gradient, spotlight beams from the top and a glowing
// floor line, over the whole canvas.
void DrawStage(cairo_t* cr, int width, int height, std::uint32_t seed);

// A soft light: radial gradient from `rgb` at `alpha` to nothing.
void Glow(cairo_t* cr, double cx, double cy, double radius, std::uint32_t rgb, double alpha);

// Multiplies the colour of every texel by factor(x, y) (alpha kept).
void Modulate(Canvas& canvas, const std::function<double(int x, int y)>& factor);
// Multiplies the alpha (and so the premultiplied colour) of every texel by
// factor(x, y), clamped to 0..1.
void ModulateAlpha(Canvas& canvas, const std::function<double(int x, int y)>& factor);

} // namespace content::art
