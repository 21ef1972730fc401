// Play-screen pictures: the completion sprite and the strip textures of the
// highway. The strips are drawn with the colour key 0xFFFF00FF, so their
// transparent parts are magenta and every other texel is opaque.
//
// "IMAGES/trails.png" (256 x 256) holds eight tail looks side by side: look r
// fills texel columns 32 r .. 32 r + 31, which the highway addresses as u from
// r / 8 + 0.001 to r / 8 + 0.124 across the width of a tail and v along its
// length (the picture repeats along v). Look 0 is a neutral grey, 1 the dead
// tail, 2 to 6 the lanes green, red, yellow, blue and orange, 7 Star Power.
// "IMAGES/trailglow.png" and "IMAGES/starpowerglow.png" (64 x 256) are one
// glow each, u across and v along the strip.

#include "art_common.h"
#include "generators.h"

#include <cmath>

namespace content {
namespace {

using art::Align;
using art::TextStyle;

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto ch = [&](int shift) {
    const double x = ((a >> shift) & 255) * (1 - t) + ((b >> shift) & 255) * t;
    return std::uint32_t(x + 0.5) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

void PutTexel(Canvas& canvas, int x, int y, std::uint32_t rgb) {
  unsigned char* data = cairo_image_surface_get_data(canvas.Surface());
  const int stride = cairo_image_surface_get_stride(canvas.Surface());
  reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride)[x] = 0xFF000000u | rgb;
}

void Trails(Output& out) {
  Canvas canvas(256, 256);
  cairo_surface_flush(canvas.Surface());
  const std::uint32_t core[8] = {0xB8B8B8,         0x59606B,       art::kFretGreen,  art::kFretRed,
                                 art::kFretYellow, art::kFretBlue, art::kFretOrange, 0x7FD8FF};
  for (int look = 0; look < 8; ++look) {
    for (int y = 0; y < 256; ++y) {
      // A slow ripple along the tail: two sine waves that repeat over 256.
      const double ripple = 0.5 + 0.25 * std::sin(y * 2 * M_PI / 64) + 0.25 * std::sin(y * 2 * M_PI / 32 + 1.3);
      for (int i = 0; i < 32; ++i) {
        const double d = std::fabs(i + 0.5 - 16) / 13.0; // 0 in the middle, 1 at the edge
        if (d > 1) continue;                             // stays transparent
        std::uint32_t rgb;
        if (look == 1) {
          rgb = Mix(0x2E3238, 0x6A717C, 1 - d);
        } else {
          const double hot = std::max(0.0, 1 - d * 2.4) * (0.55 + 0.45 * ripple);
          rgb = Mix(Mix(core[look], 0x000000, std::max(0.0, d - 0.55) * 1.6), look == 7 ? 0xFFFFFF : 0xFFFFF0, hot);
        }
        PutTexel(canvas, look * 32 + i, y, rgb);
      }
    }
  }
  cairo_surface_mark_dirty(canvas.Surface());
  WriteColourKeyed(out, "IMAGES/trails.png", canvas);
}

// A glow across u: `centre` in the middle fading to `edge`, keyed beyond
// `reach` (0..1 of the half width), rippling along v.
void GlowStrip(Output& out, const char* path, std::uint32_t centre, std::uint32_t mid, std::uint32_t edge,
               double reach) {
  Canvas canvas(64, 256);
  cairo_surface_flush(canvas.Surface());
  for (int y = 0; y < 256; ++y) {
    const double ripple = 0.5 + 0.5 * std::sin(y * 2 * M_PI / 128);
    for (int x = 0; x < 64; ++x) {
      const double d = std::fabs(x + 0.5 - 32) / 32.0 / reach;
      if (d > 1) continue;
      const double inner = std::clamp(d / (0.35 + 0.1 * ripple), 0.0, 1.0);
      const std::uint32_t rgb = d < 0.35 ? Mix(centre, mid, inner) : Mix(mid, edge, (d - 0.35) / 0.65);
      PutTexel(canvas, x, y, rgb);
    }
  }
  cairo_surface_mark_dirty(canvas.Surface());
  WriteColourKeyed(out, path, canvas);
}

void YouRock(Output& out) {
  Canvas canvas(256, 256);
  cairo_t* cr = canvas.cr();
  art::Glow(cr, 128, 128, 128, art::kOrange, 0.55);
  // A starburst of 18 spikes.
  const int spikes = 18;
  for (int i = 0; i < 2 * spikes; ++i) {
    const double a = -M_PI / 2 + i * M_PI / spikes;
    const double r = i % 2 ? 84 : 120 - (i / 2 % 3) * 8;
    if (i == 0)
      cairo_move_to(cr, 128 + r * std::cos(a), 128 + r * std::sin(a));
    else
      cairo_line_to(cr, 128 + r * std::cos(a), 128 + r * std::sin(a));
  }
  cairo_close_path(cr);
  art::PaintPath(cr, TextStyle{art::kHotYellow, 0xE8461A, 0x1A0500, 3, art::kOrange, 0, 0, 3}, 10, 246);
  cairo_arc(cr, 128, 128, 84, 0, 2 * M_PI);
  art::PaintPath(cr, TextStyle{0x2A1A12, 0x0B0909, art::kAmber, 2, 0, 0, 0, 0}, 44, 212);
  // Lightning strokes in Star Power blue behind the words.
  for (int side = -1; side <= 1; side += 2) {
    cairo_save(cr);
    cairo_translate(cr, 128 + side * 50, 128);
    cairo_scale(cr, side, 1);
    cairo_move_to(cr, -6, -46);
    cairo_line_to(cr, 10, -46);
    cairo_line_to(cr, 2, -12);
    cairo_line_to(cr, 14, -12);
    cairo_line_to(cr, -10, 40);
    cairo_line_to(cr, -2, 2);
    cairo_line_to(cr, -14, 2);
    cairo_close_path(cr);
    cairo_restore(cr);
    art::PaintPath(cr, TextStyle{art::kElectricWhite, art::kElectric, 0x06121E, 1.5, art::kElectric, 6, 0.7, 0}, 82,
                   168);
  }
  Face face(kFaceMain);
  const TextStyle words{0xFFFFFF, art::kAmber, 0x120A04, 3, art::kOrange, 6, 0.6, 2.5};
  art::DrawText(cr, face, 40, "YOU", 128, 120, Align::Centre, words);
  const double size = art::FitSize(cr, face, 54, "ROCK!", 150);
  art::DrawText(cr, face, size, "ROCK!", 128, 172, Align::Centre, words);
  WriteImagePair(out, "IMAGES/yourock.png", canvas, 0x1A0500);
}

} // namespace

void WriteHudArt(Output& out) {
  YouRock(out);
  Trails(out);
  GlowStrip(out, "IMAGES/trailglow.png", 0xFFFFF4, 0xFFD36B, 0x8A3A08, 0.9);
  GlowStrip(out, "IMAGES/starpowerglow.png", 0xFFFFFF, 0x7FD8FF, 0x0B3D9E, 0.95);
}

} // namespace content
