/*
 * Paints the venue's pictures procedurally. Each painter makes a Canvas and fills it through a
 * FillPixels lambda that maps a pixel's x and y to an Rgb. Some painters then draw text over it
 * through the canvas's Cairo context. Each finishes with WriteOpaque into the Output under the
 * path it was given. The two public image writers call each painter once, with the file name
 * joined onto the folder. WriteEnvironmentMap skips the canvas: it fills the bytes of a six-face
 * render::Image itself and writes the result as DDS.
 */
#include "venue_art.h"

#include "model_textures.h"
#include "render/dds.h"
#include "render/image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace content::venue_art {
namespace {

using namespace model_art;

constexpr double kPi = 3.14159265358979;

// Add clamps each channel to 0..1 and Scale does not, so pools of light stacked with Add saturate
// at white instead of going past 1.
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
Rgb Scale(Rgb c, double s) { return {c.r * s, c.g * s, c.b * s}; }
Rgb Add(Rgb a, Rgb b) { return {Clamp01(a.r + b.r), Clamp01(a.g + b.g), Clamp01(a.b + b.b)}; }

// A soft round pool of light.
double Pool(double x, double y, double cx, double cy, double radius) {
  // d is the distance from the centre as a fraction of the radius; the falloff (1 - d²)² is 1 at
  // the centre and reaches 0 smoothly at the rim, e.g. d = 0.5 gives 0.75² = 0.5625.
  const double d = std::hypot(x - cx, y - cy) / radius;
  return d >= 1.0 ? 0.0 : (1.0 - d * d) * (1.0 - d * d);
}

void Planks(Output& out, const std::string& path) {
  Canvas canvas(256, 256);
  canvas.FillPixels([](int x, int y) {
    // Planks are 32 pixels wide; each plank and each 6-row band gets its own Hash tone, and the
    // sine adds slow ripples along the grain.
    const int plank = x / 32;
    const double grain = 0.75 + 0.25 * Hash(plank, y / 6, 11) + 0.08 * std::sin(y * 0.21 + plank * 1.7);
    // Seams run down every plank edge, plus one crosswise end joint per plank; the joint is offset
    // by 77 rows per plank, so plank 0 has it at y 0, plank 1 at y 179 and plank 2 at y 102.
    const bool seam = x % 32 == 0 || (y + plank * 77) % 256 == 0;
    const Rgb wood{0.30, 0.18, 0.10};
    return seam ? Rgb{0.06, 0.04, 0.03} : Scale(wood, grain);
  });
  canvas.WriteOpaque(out, path);
}

// The deck's baked light: dim wood with coloured pools where the rig points.
void DeckLightMap(Output& out, const std::string& path) {
  Canvas canvas(128, 128);
  canvas.FillPixels([](int px, int py) {
    // Dividing by 127 maps the first and last pixel to exactly 0 and 1.
    const double x = px / 127.0, y = py / 127.0; // u across the deck, v from the front
    Rgb c{0.30, 0.28, 0.30};
    // Four pools are laid over the dim base: red on the left, blue on the right, amber and white
    // in the middle at two depths. At the red centre the red channel becomes 0.30 + 0.9 × 0.55 =
    // 0.795.
    c = Add(c, Scale({0.9, 0.15, 0.10}, 0.55 * Pool(x, y, 0.22, 0.45, 0.28)));
    c = Add(c, Scale({0.15, 0.30, 1.00}, 0.55 * Pool(x, y, 0.78, 0.45, 0.28)));
    c = Add(c, Scale({1.00, 0.70, 0.30}, 0.60 * Pool(x, y, 0.50, 0.72, 0.30)));
    c = Add(c, Scale({0.80, 0.80, 0.85}, 0.35 * Pool(x, y, 0.50, 0.15, 0.35)));
    return c;
  });
  canvas.WriteOpaque(out, path);
}

void MirrorTiles(Output& out, const std::string& path) {
  Canvas canvas(128, 128);
  canvas.FillPixels([](int x, int y) {
    // Seams at every multiple of 64 split the 128-pixel square into four tiles.
    const bool seam = x % 64 == 0 || y % 64 == 0;
    return seam ? Rgb{0.02, 0.02, 0.02} : Rgb{0.08, 0.08, 0.10};
  });
  canvas.WriteOpaque(out, path);
}

void Grey(Output& out, const std::string& path, double level, int size = 32) {
  Canvas canvas(size, size);
  canvas.FillPixels([level](int, int) { return Rgb{level, level, level}; });
  canvas.WriteOpaque(out, path);
}

// The back curtain with the band's name lit from below.
void Curtain(Output& out, const std::string& path) {
  Canvas canvas(512, 256);
  canvas.FillPixels([](int x, int y) {
    // |sin| repeats every 24 pixels, and the 0.6 power widens each bright crest, so fold ranges
    // 0.55..1.0; glow rises from 0.35 on the top row to 1.0 on the bottom row.
    const double fold = 0.55 + 0.45 * std::pow(std::abs(std::sin(x * kPi / 24.0)), 0.6);
    const double glow = 0.35 + 0.65 * (y / 255.0);
    return Scale(Rgb{0.10, 0.04, 0.09}, fold * glow * 1.6);
  });
  cairo_t* cr = canvas.Cr();
  // Pass 0 draws a larger copy in pink with 0.35 in place of 1.0 as the last SetColour argument;
  // pass 1 draws the smaller pale letters over it at the same centre.
  for (int pass = 0; pass < 2; ++pass) {
    SetColour(cr, pass == 0 ? Rgb{0.9, 0.2, 0.6} : Rgb{1.0, 0.85, 0.95}, pass == 0 ? 0.35 : 1.0);
    CentredText(cr, "STRUMVALE", 256, 112, pass == 0 ? 60 : 54, pass == 0 ? 8 : 2);
  }
  canvas.WriteOpaque(out, path);
}

void Bricks(Output& out, const std::string& path) {
  Canvas canvas(256, 256);
  canvas.FillPixels([](int x, int y) {
    const int row = y / 16;
    // Odd rows shift by 24 pixels, half of a 48-pixel brick, so the vertical joints alternate from
    // row to row.
    const int shifted = x + (row % 2) * 24;
    const bool mortar = y % 16 < 2 || shifted % 48 < 2;
    // Dividing the shifted x by 48 gives one tone per brick, so a brick's colour does not change
    // across it.
    const double tone = 0.7 + 0.3 * Hash(shifted / 48, row, 5);
    return mortar ? Rgb{0.06, 0.06, 0.07} : Scale(Rgb{0.22, 0.11, 0.09}, tone);
  });
  canvas.WriteOpaque(out, path);
}

void Concrete(Output& out, const std::string& path) {
  Canvas canvas(256, 256);
  canvas.FillPixels([](int x, int y) {
    // Two noise scales: a 3-pixel grain, plus 17-pixel blotches at a quarter of the grain's
    // weight.
    const double n = 0.8 + 0.2 * Hash(x / 3, y / 3, 9) + 0.05 * Hash(x / 17, y / 17, 3);
    return Scale(Rgb{0.13, 0.13, 0.15}, n);
  });
  canvas.WriteOpaque(out, path);
}

void Carpet(Output& out, const std::string& path) {
  Canvas canvas(128, 128);
  canvas.FillPixels([](int x, int y) {
    const double n = 0.75 + 0.25 * Hash(x, y, 21);
    // The border is 6 pixels on each side: 0..5 and 122..127.
    const bool border = x < 6 || y < 6 || x > 121 || y > 121;
    return border ? Rgb{0.45, 0.35, 0.08} : Scale(Rgb{0.32, 0.05, 0.07}, n);
  });
  canvas.WriteOpaque(out, path);
}

void DeckFront(Output& out, const std::string& path) {
  Canvas canvas(256, 64);
  canvas.FillPixels([](int x, int y) {
    const bool trim = y < 5;
    // Dark 2-pixel lines every 64 pixels split the trim-topped strip into four panels.
    const bool panel = (x % 64) < 2;
    if (trim) return Rgb{0.55, 0.55, 0.58};
    return panel ? Rgb{0.02, 0.02, 0.02} : Rgb{0.07, 0.07, 0.08};
  });
  canvas.WriteOpaque(out, path);
}

void Lattice(Output& out, const std::string& path) {
  Canvas canvas(64, 256);
  canvas.FillPixels([](int x, int y) {
    // The rails are the outer 8 pixels on each side of the 64-pixel width.
    const bool rail = x < 8 || x > 55;
    // d and e are the two diagonal directions, each repeating every 64 rows; the +256 keeps y - x
    // non-negative (x ≤ 63), so % never sees a negative value.
    const int d = (y + x) % 64, e = (y - x + 256) % 64;
    const bool brace = d < 5 || e < 5;
    // shine peaks at x = 32, giving the metal a rounded highlight across its width.
    const double shine = 0.65 + 0.35 * std::sin(x * kPi / 64.0);
    return rail || brace ? Scale(Rgb{0.75, 0.76, 0.80}, shine) : Rgb{0.05, 0.05, 0.06};
  });
  canvas.WriteOpaque(out, path);
}

void Grille(Output& out, const std::string& path) {
  Canvas canvas(256, 256);
  canvas.FillPixels([](int x, int y) {
    // The 14-pixel frame is drawn flat; inside it, a checker of 2 × 2 blocks gives the weave.
    const bool frame = x < 14 || y < 14 || x > 241 || y > 241;
    if (frame) return Rgb{0.10, 0.10, 0.10};
    const bool weave = (x / 2 + y / 2) % 2 == 0;
    // Four cones of radius 58 sit at the centres of the quadrants; with the 0.5 weight the
    // brightness factor 0.8 + 0.4 × cone stays near 0.8..1.0 over most of the cloth.
    const double cone =
        0.5 * (Pool(x, y, 72, 72, 58) + Pool(x, y, 184, 72, 58) + Pool(x, y, 72, 184, 58) + Pool(x, y, 184, 184, 58));
    return Scale(Rgb{0.16, 0.16, 0.17}, (weave ? 1.0 : 0.7) * (0.8 + 0.4 * cone));
  });
  cairo_t* cr = canvas.Cr();
  SetColour(cr, {0.85, 0.80, 0.65});
  CentredText(cr, "SV", 128, 232, 14, 0);
  canvas.WriteOpaque(out, path);
}

void AmpHead(Output& out, const std::string& path) {
  Canvas canvas(256, 64);
  canvas.FillPixels([](int x, int y) {
    // Pale control strips: rows 41..49 and x 21..235, using the first 8 pixels of every 24.
    if (y > 40 && y < 50 && x > 20 && x < 236 && x % 24 < 8) return Rgb{0.75, 0.72, 0.60};
    return Rgb{0.09, 0.08, 0.08};
  });
  cairo_t* cr = canvas.Cr();
  SetColour(cr, {0.95, 0.85, 0.55});
  CentredText(cr, "STRUMVALE 100", 128, 20, 15, 0);
  canvas.WriteOpaque(out, path);
}

void DrumShell(Output& out, const std::string& path) {
  Canvas canvas(64, 128);
  canvas.FillPixels([](int x, int y) {
    const double sparkle = 0.8 + 0.4 * Hash(x / 2, y / 2, 31);
    const bool hoop = x < 6 || x > 57;
    return hoop ? Rgb{0.80, 0.80, 0.82} : Scale(Rgb{0.55, 0.05, 0.10}, sparkle);
  });
  canvas.WriteOpaque(out, path);
}

void DrumHead(Output& out, const std::string& path) {
  Canvas canvas(64, 64);
  canvas.FillPixels([](int x, int y) {
    // r is the distance from the pixel centre in units of 32 pixels; beyond 0.9 (about 29 pixels)
    // lies the dark rim.
    const double r = std::hypot(x - 31.5, y - 31.5) / 32.0;
    return r > 0.9 ? Rgb{0.2, 0.2, 0.2} : Rgb{0.86, 0.84, 0.78};
  });
  canvas.WriteOpaque(out, path);
}

void Brass(Output& out, const std::string& path) {
  Canvas canvas(64, 64);
  canvas.FillPixels([](int x, int y) {
    // Concentric rings, one every 2π / 1.3 ≈ 4.8 pixels from the centre.
    const double ring = 0.75 + 0.25 * std::sin(std::hypot(x - 31.5, y - 31.5) * 1.3);
    return Scale(Rgb{0.78, 0.58, 0.20}, ring);
  });
  canvas.WriteOpaque(out, path);
}

void Chrome(Output& out, const std::string& path) {
  Canvas canvas(128, 128);
  canvas.FillPixels([](int x, int y) {
    const bool seam = x % 8 == 0 || y % 8 == 0;
    // 8-pixel facets, each with one Hash tone, edged by dark lines.
    return seam ? Rgb{0.03, 0.03, 0.03} : Scale(Rgb{0.25, 0.25, 0.28}, 0.8 + 0.4 * Hash(x / 8, y / 8, 41));
  });
  canvas.WriteOpaque(out, path);
}

void Metal(Output& out, const std::string& path) {
  Canvas canvas(64, 64);
  canvas.FillPixels([](int x, int y) { return Scale(Rgb{0.16, 0.16, 0.18}, 0.85 + 0.15 * Hash(x, y / 8, 2)); });
  canvas.WriteOpaque(out, path);
}

// A light beam along u (bright at the lens, fading out), soft at the edges of
// v around the cone.
void Beam(Output& out, const std::string& path, Rgb colour) {
  Canvas canvas(64, 64);
  canvas.FillPixels([colour](int x, int y) {
    // along falls from 1 at x = 0 to 0 at x = 63, and it is squared; at x = 32, 0.492² × 0.55 ≈
    // 0.133 before the y term.
    const double along = 1.0 - x / 63.0;
    // The sine spans two full cycles over the height, so around varies between 0.2 and 1.0 in four
    // bands.
    const double around = 0.6 + 0.4 * std::sin(y * kPi / 63.0 * 4.0);
    return Scale(colour, 0.55 * along * along * around);
  });
  canvas.WriteOpaque(out, path);
}

void Lens(Output& out, const std::string& path) {
  Canvas canvas(64, 64);
  canvas.FillPixels([](int x, int y) {
    // Full Pool brightness at the centre fades to the 0.2 grey base at radius 32.
    const double p = Pool(x, y, 31.5, 31.5, 32);
    return Rgb{0.2 + 0.8 * p, 0.2 + 0.8 * p, 0.25 + 0.75 * p};
  });
  canvas.WriteOpaque(out, path);
}

// The night over the club: a deep gradient with stars above and a city's
// lit skyline along the horizon (v = 0.5 is the horizon).
void Sky(Output& out, const std::string& path) {
  Canvas canvas(512, 256);
  canvas.FillPixels([](int x, int y) {
    const double v = y / 255.0;
    // The lower half, below the horizon, is flat near-black.
    if (v > 0.5) return Rgb{0.02, 0.02, 0.04};
    const double h = v / 0.5; // 0 at the top, 1 at the horizon
    // Squaring h keeps the sky dark for most of the way down and brightens it only near the
    // horizon.
    Rgb c = Mix(Rgb{0.01, 0.01, 0.05}, Rgb{0.20, 0.08, 0.25}, h * h);
    // About 0.6% of pixels become stars, and only in the upper 80% of the sky.
    if (Hash(x, y, 77) > 0.994 && h < 0.8) c = Rgb{0.9, 0.9, 1.0};
    // Buildings.
    const int block = x / 14;
    // Each 14-pixel block has a roofline between 0.72 and 0.94 of the way down to the horizon.
    const double top = 0.72 + 0.22 * Hash(block, 0, 13);
    if (h > top) {
      c = Rgb{0.03, 0.03, 0.05};
      // Windows sit in columns 4..9 of each block and in 3 of every 6 rows; Hash leaves about 40%
      // of them lit.
      if ((x % 14) > 3 && (x % 14) < 10 && y % 6 < 3 && Hash(x / 3, y / 3, 17) > 0.6) c = Rgb{0.9, 0.75, 0.35};
    }
    return c;
  });
  canvas.WriteOpaque(out, path);
}

} // namespace

// Each path is folder + name, so folder must end in its separator.
void WriteSceneImages(Output& out, const std::string& folder) {
  Planks(out, folder + "deck.png");
  DeckLightMap(out, folder + "decklight.png");
  MirrorTiles(out, folder + "mirror.png");
  // A flat 32 × 32 grey at 0.55.
  Grey(out, folder + "mirrormask.png", 0.55);
  Curtain(out, folder + "curtain.png");
  Bricks(out, folder + "bricks.png");
  Concrete(out, folder + "concrete.png");
  Carpet(out, folder + "carpet.png");
  DeckFront(out, folder + "deckfront.png");
}

void WriteModelImages(Output& out, const std::string& folder) {
  Lattice(out, folder + "lattice.png");
  Grille(out, folder + "grille.png");
  AmpHead(out, folder + "amphead.png");
  DrumShell(out, folder + "drumshell.png");
  DrumHead(out, folder + "drumhead.png");
  Brass(out, folder + "brass.png");
  Chrome(out, folder + "chrome.png");
  // A flat grey at 0.85, brighter than the scene's 0.55 mask.
  Grey(out, folder + "chromemask.png", 0.85);
  Metal(out, folder + "metal.png");
  Lens(out, folder + "lens.png");
  Beam(out, folder + "beamred.png", {1.0, 0.25, 0.20});
  Beam(out, folder + "beamblue.png", {0.25, 0.45, 1.0});
  Beam(out, folder + "beamamber.png", {1.0, 0.70, 0.25});
  Beam(out, folder + "beammagenta.png", {0.95, 0.30, 0.95});
  Sky(out, folder + "sky.png");
}

void WriteEnvironmentMap(Output& out, const std::string& path) {
  constexpr std::uint32_t kSize = 64;
  render::Image image;
  // If the image cannot be made, the failure goes through out.Fail and no file is written.
  if (!render::CreateImage(kSize, kSize, render::PixelFormat::A8R8G8B8, 1, 6, image)) {
    out.Fail(path + ": cannot make the cube image");
    return;
  }
  // Per face: a dark base with one coloured glow (the rig's lights).
  const Rgb glow[6] = {{0.9, 0.2, 0.2},    {0.2, 0.35, 1.0}, {1.0, 0.8, 0.5},
                       {0.25, 0.12, 0.05}, {0.8, 0.3, 0.8},  {0.4, 0.4, 0.5}};
  for (std::uint32_t face = 0; face < 6; ++face) {
    std::vector<std::uint8_t>& texels = image.Level(0, face);
    for (std::uint32_t y = 0; y < kSize; ++y) {
      for (std::uint32_t x = 0; x < kSize; ++x) {
        // The radius of 44.8 puts the face corners (about 45.25 away) just past the rim, and edge
        // midpoints (d ≈ 0.71) near 0.24.
        const double p = Pool(x, y, kSize / 2.0, kSize / 2.0, kSize * 0.7);
        const Rgb c = Add(Rgb{0.05, 0.05, 0.07}, Scale(glow[face], 0.9 * p));
        // Four bytes per texel in the order B, G, R, A. Add has already clamped every channel, so
        // c × 255 never goes past 255 in the cast.
        std::uint8_t* t = &texels[(y * kSize + x) * 4];
        t[0] = static_cast<std::uint8_t>(c.b * 255);
        t[1] = static_cast<std::uint8_t>(c.g * 255);
        t[2] = static_cast<std::uint8_t>(c.r * 255);
        t[3] = 255;
      }
    }
  }
  out.Write(path, render::EncodeDds(image));
}

} // namespace content::venue_art
