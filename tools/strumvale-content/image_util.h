#pragma once
// Drawing surfaces for the generated pictures and the ways they are stored:
// a colour image with a separate grey-scale alpha image (the "a" before the
// extension convention), a colour-keyed image (transparent texels become
// magenta 0xFFFF00FF) or a plain opaque image. Every file is an RGB PNG
// written by libpng through Cairo, so equal pixels always give equal bytes.

#include "content_output.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// An ARGB32 Cairo surface with its drawing context, released on destruction.
class Canvas {
public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* Surface() const { return surface_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Unpremultiplied 0xAARRGGBB texels, top row first. Fully transparent
  // texels get `matte` (an RGB colour) so filtering at edges does not pull
  // in black.
  std::vector<std::uint32_t> Texels(std::uint32_t matte = 0) const;

private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// "MENUS/mainmenu.png" -> "MENUS/mainmenua.png".
std::string AlphaName(std::string_view path);

// A PNG of opaque RGB texels (the alpha byte of each texel is ignored).
std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::vector<std::uint32_t>& argb);

// The colour image (RGB) and its alpha image (alpha as grey).
bool WriteImagePair(Output& out, std::string_view colourPath, std::string_view alphaPath, const Canvas& canvas,
                    std::uint32_t matte = 0);
inline bool WriteImagePair(Output& out, std::string_view colourPath, const Canvas& canvas, std::uint32_t matte = 0) {
  return WriteImagePair(out, colourPath, AlphaName(colourPath), canvas, matte);
}
// Texels below half coverage become the colour key 0xFFFF00FF, the others
// opaque (and never exactly the key).
bool WriteColourKeyed(Output& out, std::string_view path, const Canvas& canvas);
bool WriteOpaque(Output& out, std::string_view path, const Canvas& canvas);

// Colour helpers for Cairo: 0xRRGGBB.
void SetRgb(cairo_t* cr, std::uint32_t rgb, double alpha = 1.0);
void AddStop(cairo_pattern_t* pattern, double offset, std::uint32_t rgb, double alpha = 1.0);

// Deterministic noise in [0, 1) from integer coordinates and a seed.
double Hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
// Smooth value noise in [0, 1) at a real position (lattice spacing 1).
double ValueNoise(double x, double y, std::uint32_t seed);
// A few octaves of value noise, in [0, 1).
double FractalNoise(double x, double y, int octaves, std::uint32_t seed);

} // namespace content
