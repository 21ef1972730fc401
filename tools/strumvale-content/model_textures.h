#pragma once
// The images of the highway, HUD and menu models, painted with Cairo. Every
// painter is deterministic. Images with transparency are written as a colour
// image and a grey alpha image named with an "a" before the extension
// ("digits.png" and "digitsa.png"); the models name the alpha image in their
// opacity slot.

#include "content_output.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace content {
// Painting helpers of the model textures.
namespace model_art {

// A colour in 0..1 channels.
struct Rgb {
  double r = 0, g = 0, b = 0;
};

// A Cairo drawing surface (ARGB, premultiplied) of a fixed size.
class Canvas {
public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* Cr() const { return cr_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Paints every texel opaque with the colour the function gives.
  void FillPixels(const std::function<Rgb(int x, int y)>& colour);

  // Writes the colour as an opaque PNG.
  bool WriteOpaque(Output& out, std::string_view path) const;
  // Writes the colour (transparent texels take the colour of their nearest
  // painted neighbour, so filtering shows no dark fringes) and the alpha as
  // a grey image at AlphaName(path).
  bool WriteWithAlpha(Output& out, std::string_view path) const;

private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// "DIR/name.png" -> "DIR/namea.png".
std::string AlphaName(std::string_view path);

Rgb Mix(Rgb a, Rgb b, double t);
Rgb Lighter(Rgb c, double amount); // towards white
Rgb Darker(Rgb c, double amount);  // towards black

// The palette shared by every model.
namespace palette {
inline constexpr Rgb kGreen{0.10, 0.80, 0.22};
inline constexpr Rgb kRed{0.92, 0.12, 0.12};
inline constexpr Rgb kYellow{0.98, 0.85, 0.10};
inline constexpr Rgb kBlue{0.12, 0.42, 0.98};
inline constexpr Rgb kOrange{1.00, 0.50, 0.06};
inline constexpr Rgb kStarPower{0.30, 0.85, 1.00}; // electric blue
inline constexpr Rgb kAmber{1.00, 0.66, 0.12};
inline constexpr Rgb kViolet{0.68, 0.30, 1.00};
// Lane colours, lanes 0 to 4.
inline constexpr Rgb kLanes[5] = {kGreen, kRed, kYellow, kBlue, kOrange};
} // namespace palette

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double radius);
// Bold sans-serif text centred on (x, y) in the given size, filled with the
// current source after a dark outline of `outline` pixels (0 for none).
void CentredText(cairo_t* cr, std::string_view text, double x, double y, double size, double outline);
// A soft glow: `passes` stacked, ever wider strokes of the current path.
void GlowStroke(cairo_t* cr, Rgb colour, double width, int passes, double alpha);

// Deterministic noise in 0..1 from integer coordinates and a seed.
double Hash(int x, int y, int seed);

} // namespace model_art
} // namespace content
