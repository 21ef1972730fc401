// The HUD models beside the highway: the backplates with the rock meter dial
// and the Star Power bar housing (and the NEEDLE and GLOWBAR helpers), the
// score digits, the multiplier badge and digits, the streak lights, the rock
// needle, texts and glows. Every model carries its own place in highway
// space; the plates stand upright at the strike line facing the player,
// score on the left, rock meter and Star Power on the right.

#include "generators.h"
#include "model_build.h"
#include "model_textures.h"

#include <cairo.h>

#include <cmath>
#include <string>

namespace content {
namespace {

using namespace model_art;

// --- Layout (highway space) -------------------------------------------------

constexpr float kPlateZ = 1.0f;  // the backplates
constexpr float kFrontZ = 0.6f;  // digits, needle, text: in front of the plates
constexpr float kMiddleZ = 0.8f; // badge, streak lights, dial glow: between the two

struct Rect {
  float x0, y0, x1, y1;
  float Width() const { return x1 - x0; }
  float Height() const { return y1 - y0; }
  Vec3 Centre(float z) const { return {(x0 + x1) / 2, (y0 + y1) / 2, z}; }
};

constexpr Rect kLeftPlate{-57.5f, 0.0f, -28.5f, 21.0f};
constexpr Rect kRightPlate{28.5f, 0.0f, 57.5f, 22.0f};
constexpr Rect kScorePanel{-55.5f, 11.4f, -30.5f, 17.8f};
constexpr float kDigitWidth = 3.6f, kDigitHeight = 4.8f, kDigitStep = 3.9f;
constexpr Vec3 kFirstDigit{-52.75f, 14.6f, kFrontZ};
constexpr Rect kBadge{-55.0f, 1.6f, -46.5f, 10.1f};
constexpr float kStreakSize = 1.35f, kStreakStep = 1.45f;
constexpr Vec3 kFirstStreak{-44.2f, 5.9f, kMiddleZ};
constexpr Vec3 kNeedlePivot{43.0f, 4.6f, 0.5f};
constexpr float kDialInner = 7.5f, kDialOuter = 11.0f, kDialSweep = 40.0f; // degrees each side
constexpr Rect kDialGlow{30.5f, 4.0f, 55.5f, 16.8f};
constexpr float kBarLength = 16.0f, kBarHeight = 1.8f;
constexpr Vec3 kBarStart{35.0f, 18.6f, kFrontZ}; // left end, centre line
constexpr Vec3 kRockTextCentre{43.0f, 2.0f, kFrontZ};
constexpr float kRockTextWidth = 12.8f, kRockTextHeight = 2.0f;

// The plate atlas: 16 texels per unit, left plate at (8, 8), right plate at
// (520, 8) of a 1024 × 512 image.
constexpr double kPlateTexels = 16.0;
constexpr int kAtlasWidth = 1024, kAtlasHeight = 512;

struct PlateMapping {
  Rect plate;
  double originX, originY; // atlas texel of the plate's top-left corner
  double X(float x) const { return originX + (x - plate.x0) * kPlateTexels; }
  double Y(float y) const { return originY + (plate.y1 - y) * kPlateTexels; }
  UvRect Uv() const {
    return {static_cast<float>(X(plate.x0) / kAtlasWidth), static_cast<float>(Y(plate.y1) / kAtlasHeight),
            static_cast<float>(X(plate.x1) / kAtlasWidth), static_cast<float>(Y(plate.y0) / kAtlasHeight)};
  }
};
constexpr PlateMapping kLeftMap{kLeftPlate, 8, 8};
constexpr PlateMapping kRightMap{kRightPlate, 520, 8};

// Multiplier colours 1 to 4 and Star Power (the badge's five cells and the
// streak lights' rows 1 to 4).
constexpr Rgb kMultiplierColours[5] = {
    palette::kAmber, palette::kGreen, palette::kViolet, {1.0, 0.32, 0.1}, palette::kStarPower};
// Rock levels 0 to 2 and Star Power.
constexpr Rgb kRockColours[4] = {{0.95, 0.16, 0.1}, {1.0, 0.78, 0.1}, {0.2, 0.9, 0.25}, palette::kStarPower};
constexpr const char* kRockWords[4] = {"WEAK", "SOLID", "ROCKING", "STAR POWER"};

// Half a texel in from the edges of an atlas cell, so filtering does not
// reach the neighbouring cell.
UvRect Cell(double u0, double v0, double u1, double v1, int width, int height) {
  const double du = 0.5 / width, dv = 0.5 / height;
  return {static_cast<float>(u0 + du), static_cast<float>(v0 + dv), static_cast<float>(u1 - du),
          static_cast<float>(v1 - dv)};
}

// --- Images -----------------------------------------------------------------

void Plate(cairo_t* cr, const PlateMapping& map) {
  const double x = map.X(map.plate.x0), y = map.Y(map.plate.y1);
  const double w = map.plate.Width() * kPlateTexels, h = map.plate.Height() * kPlateTexels;
  RoundedRectangle(cr, x, y, w, h, 40);
  cairo_pattern_t* metal = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(metal, 0, 0.16, 0.15, 0.17, 0.96);
  cairo_pattern_add_color_stop_rgba(metal, 0.5, 0.07, 0.07, 0.08, 0.94);
  cairo_pattern_add_color_stop_rgba(metal, 1, 0.03, 0.03, 0.035, 0.92);
  cairo_set_source(cr, metal);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(metal);
  SetColour(cr, palette::kAmber);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  RoundedRectangle(cr, x + 9, y + 9, w - 18, h - 18, 32);
  cairo_set_source_rgba(cr, 1, 0.75, 0.3, 0.25);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

void Well(cairo_t* cr, double x, double y, double w, double h, double radius) {
  RoundedRectangle(cr, x, y, w, h, radius);
  cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 1.0);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0.55, 0.42, 0.25, 0.9);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

void Label(cairo_t* cr, const char* text, double x, double y, double size) {
  SetColour(cr, Lighter(palette::kAmber, 0.15));
  CentredText(cr, text, x, y, size, 2.5);
}

// Angle in the dial (0 upright, positive towards the right, degrees) to the
// atlas point at `radius` units from the pivot.
void DialPoint(const PlateMapping& map, double degrees, double radius, double& x, double& y) {
  const double a = degrees * M_PI / 180.0;
  x = map.X(static_cast<float>(kNeedlePivot.x + radius * std::sin(a)));
  y = map.Y(static_cast<float>(kNeedlePivot.y + radius * std::cos(a)));
}

// The arc band of the dial between two angles (Cairo angles run clockwise
// from +x on the image; the dial's 0 is straight up).
void DialBand(cairo_t* cr, const PlateMapping& map, double from, double to, double inner, double outer) {
  const double cx = map.X(kNeedlePivot.x), cy = map.Y(kNeedlePivot.y);
  const double a0 = (from - 90) * M_PI / 180, a1 = (to - 90) * M_PI / 180;
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, outer * kPlateTexels, a0, a1);
  cairo_arc_negative(cr, cx, cy, inner * kPlateTexels, a1, a0);
  cairo_close_path(cr);
}

void PaintPlates(Canvas& canvas) {
  cairo_t* cr = canvas.Cr();
  Plate(cr, kLeftMap);
  Plate(cr, kRightMap);
  // Left: the score label, a socket for the badge and the streak lights.
  Label(cr, "SCORE", kLeftMap.X((kScorePanel.x0 + kScorePanel.x1) / 2), kLeftMap.Y(19.4f), 20);
  {
    // The dark glass window of the score digits.
    const double x = kLeftMap.X(kScorePanel.x0), y = kLeftMap.Y(kScorePanel.y1);
    const double w = kScorePanel.Width() * kPlateTexels, h = kScorePanel.Height() * kPlateTexels;
    RoundedRectangle(cr, x, y, w, h, 8);
    cairo_pattern_t* glass = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(glass, 0, 0.02, 0.02, 0.025);
    cairo_pattern_add_color_stop_rgb(glass, 1, 0.07, 0.065, 0.08);
    cairo_set_source(cr, glass);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(glass);
    SetColour(cr, Darker(palette::kAmber, 0.2));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
  }
  {
    const double cx = kLeftMap.X((kBadge.x0 + kBadge.x1) / 2), cy = kLeftMap.Y((kBadge.y0 + kBadge.y1) / 2);
    cairo_arc(cr, cx, cy, kBadge.Width() / 2 * kPlateTexels + 6, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill_preserve(cr);
    SetColour(cr, Darker(palette::kAmber, 0.3));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  const double streakLeft = kLeftMap.X(kFirstStreak.x - kStreakSize / 2 - 0.4f);
  const double streakRight = kLeftMap.X(kFirstStreak.x + 9 * kStreakStep + kStreakSize / 2 + 0.4f);
  Well(cr, streakLeft, kLeftMap.Y(kFirstStreak.y + kStreakSize / 2 + 0.4f), streakRight - streakLeft,
       (kStreakSize + 0.8) * kPlateTexels, 10);
  Label(cr, "STREAK", (streakLeft + streakRight) / 2, kLeftMap.Y(kFirstStreak.y + 2.3f), 16);

  // Right: the dial with its three zones and ticks, the Star Power housing.
  const double zone = 2 * kDialSweep / 3;
  for (int level = 0; level < 3; ++level) {
    DialBand(cr, kRightMap, -kDialSweep + zone * level, -kDialSweep + zone * (level + 1), kDialInner, kDialOuter);
    SetColour(cr, Darker(kRockColours[level], 0.35));
    cairo_fill(cr);
  }
  DialBand(cr, kRightMap, -kDialSweep - 2, kDialSweep + 2, kDialInner - 0.2, kDialOuter + 0.2);
  SetColour(cr, Lighter(palette::kAmber, 0.2));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  for (int tick = 0; tick <= 12; ++tick) {
    double x0, y0, x1, y1;
    const double degrees = -kDialSweep + 2 * kDialSweep * tick / 12;
    DialPoint(kRightMap, degrees, kDialInner + 0.3, x0, y0);
    DialPoint(kRightMap, degrees, kDialInner + (tick % 2 ? 1.0 : 1.8), x1, y1);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_set_line_width(cr, tick % 2 ? 1.5 : 3);
    cairo_stroke(cr);
  }
  Label(cr, "ROCK", kRightMap.X(kNeedlePivot.x), kRightMap.Y(kNeedlePivot.y + 5.0f), 22);
  {
    // The hub under the needle's pivot.
    const double cx = kRightMap.X(kNeedlePivot.x), cy = kRightMap.Y(kNeedlePivot.y);
    cairo_arc(cr, cx, cy, 30, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
  }
  const double barX = kRightMap.X(kBarStart.x - 0.5f), barY = kRightMap.Y(kBarStart.y + kBarHeight / 2 + 0.5f);
  Well(cr, barX, barY, (kBarLength + 1.0) * kPlateTexels, (kBarHeight + 1.0) * kPlateTexels, 14);
  SetColour(cr, palette::kStarPower);
  CentredText(cr, "STAR POWER", kRightMap.X(kBarStart.x + kBarLength / 2), kRightMap.Y(kBarStart.y + 2.4f), 18, 2.5);
  // The rock text's window under the dial.
  Well(cr, kRightMap.X(kRockTextCentre.x - kRockTextWidth / 2 - 0.3f),
       kRightMap.Y(kRockTextCentre.y + kRockTextHeight / 2 + 0.2f), (kRockTextWidth + 0.6) * kPlateTexels,
       (kRockTextHeight + 0.4) * kPlateTexels, 12);
}

// The glint of the glass over the score digits, for additive drawing: a
// soft diagonal reflection and a bright top edge on black.
void PaintScoreGlint(Canvas& canvas) {
  const int w = canvas.Width(), h = canvas.Height();
  canvas.FillPixels([&](int x, int y) {
    const double s = (x + 0.5) / w, t = (y + 0.5) / h;
    const double band = std::exp(-std::pow((t - 0.55 + 0.6 * (s - 0.5)) / 0.12, 2)) * 0.1;
    const double top = t < 0.08 ? 0.16 * (1 - t / 0.08) : 0.0;
    const double k = band + top;
    return Rgb{k, k * 0.95, k * 0.85};
  });
}

// Glyph cells of 48 texels: 0-9, then "x" in cell 10.
void PaintDigits(Canvas& canvas) {
  cairo_t* cr = canvas.Cr();
  const char* glyphs[11] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x"};
  for (int cell = 0; cell < 11; ++cell) {
    const double cx = cell * 48 + 24;
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 8, 0, 56);
    cairo_pattern_add_color_stop_rgb(fill, 0, 1.0, 0.98, 0.9);
    cairo_pattern_add_color_stop_rgb(fill, 0.55, 1.0, 0.8, 0.35);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.95, 0.55, 0.08);
    cairo_set_source(cr, fill);
    CentredText(cr, glyphs[cell], cx, cell == 10 ? 36 : 32, cell == 10 ? 40 : 50, 3);
    cairo_pattern_destroy(fill);
  }
}

// Five badge cells of 109 texels down the image.
void PaintBadges(Canvas& canvas) {
  cairo_t* cr = canvas.Cr();
  for (int cell = 0; cell < 5; ++cell) {
    const double cx = 54.5, cy = cell * 109 + 54.5;
    const Rgb colour = kMultiplierColours[cell];
    cairo_arc(cr, cx, cy, 51, 0, 2 * M_PI);
    cairo_pattern_t* ring = cairo_pattern_create_radial(cx, cy - 12, 10, cx, cy, 51);
    cairo_pattern_add_color_stop_rgb(ring, 0, Lighter(colour, 0.5).r, Lighter(colour, 0.5).g, Lighter(colour, 0.5).b);
    cairo_pattern_add_color_stop_rgb(ring, 1, Darker(colour, 0.3).r, Darker(colour, 0.3).g, Darker(colour, 0.3).b);
    cairo_set_source(cr, ring);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    cairo_arc(cr, cx, cy, 38, 0, 2 * M_PI);
    cairo_pattern_t* well = cairo_pattern_create_radial(cx, cy + 10, 4, cx, cy, 38);
    cairo_pattern_add_color_stop_rgb(well, 0, 0.14, 0.13, 0.16);
    cairo_pattern_add_color_stop_rgb(well, 1, 0.02, 0.02, 0.03);
    cairo_set_source(cr, well);
    cairo_fill(cr);
    cairo_pattern_destroy(well);
    cairo_arc(cr, cx, cy, 51, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
  }
}

// Rows of 32 texels: unlit, the three multiplier colours, Star Power.
void PaintStreakLights(Canvas& canvas) {
  cairo_t* cr = canvas.Cr();
  for (int row = 0; row < 5; ++row) {
    const double cx = 16, cy = row * 32 + 16;
    const Rgb colour = row == 0 ? Rgb{0.18, 0.18, 0.2} : kMultiplierColours[row == 4 ? 4 : row - 1];
    cairo_arc(cr, cx, cy, 13, 0, 2 * M_PI);
    cairo_pattern_t* light = cairo_pattern_create_radial(cx - 3, cy - 4, 1, cx, cy, 13);
    const Rgb centre = row == 0 ? Rgb{0.35, 0.35, 0.38} : Lighter(colour, 0.7);
    cairo_pattern_add_color_stop_rgb(light, 0, centre.r, centre.g, centre.b);
    cairo_pattern_add_color_stop_rgb(light, 0.6, colour.r, colour.g, colour.b);
    cairo_pattern_add_color_stop_rgb(light, 1, Darker(colour, 0.5).r, Darker(colour, 0.5).g, Darker(colour, 0.5).b);
    cairo_set_source(cr, light);
    cairo_fill(cr);
    cairo_pattern_destroy(light);
    cairo_arc(cr, cx, cy, 13, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
}

// Left half full (glowing electric blue), right half empty glass.
void PaintStarBar(Canvas& canvas) {
  const int w = canvas.Width(), h = canvas.Height();
  canvas.FillPixels([&](int x, int y) {
    const double t = (y + 0.5) / h;
    const double sheen = 0.55 + 0.45 * std::sin(M_PI * t) + (t < 0.3 ? 0.25 * (0.3 - t) / 0.3 : 0.0);
    if (x < w / 2)
      return Lighter(Rgb{palette::kStarPower.r * sheen, palette::kStarPower.g * sheen, palette::kStarPower.b * sheen},
                     t < 0.25 ? 0.4 : 0.0);
    const double k = 0.06 + 0.06 * std::sin(M_PI * t);
    return Rgb{k, k * 1.1, k * 1.3};
  });
}

void PaintNeedle(Canvas& canvas) {
  cairo_t* cr = canvas.Cr();
  const int w = canvas.Width(), h = canvas.Height();
  cairo_move_to(cr, w * 0.5, 2);
  cairo_line_to(cr, w * 0.85, h * 0.9);
  cairo_line_to(cr, w * 0.5, h - 2);
  cairo_line_to(cr, w * 0.15, h * 0.9);
  cairo_close_path(cr);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, w, 0);
  cairo_pattern_add_color_stop_rgb(fill, 0, 0.75, 0.1, 0.05);
  cairo_pattern_add_color_stop_rgb(fill, 0.5, 1.0, 0.85, 0.7);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0.8, 0.15, 0.05);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

void PaintRockText(Canvas& canvas) {
  cairo_t* cr = canvas.Cr();
  for (int row = 0; row < 4; ++row) {
    SetColour(cr, Lighter(kRockColours[row], 0.25));
    CentredText(cr, kRockWords[row], 256, row * 80 + 40, row == 3 ? 46 : 54, 4);
  }
}

void PaintRockTextGlow(Canvas& canvas) {
  canvas.FillPixels([](int, int) { return Rgb{}; });
  cairo_t* cr = canvas.Cr();
  for (int row = 0; row < 4; ++row) {
    const double cy = row * 128 + 64;
    cairo_save(cr);
    cairo_translate(cr, 256, cy);
    cairo_scale(cr, 4.0, 1.0);
    cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, 56);
    const Rgb c = kRockColours[row];
    cairo_pattern_add_color_stop_rgba(glow, 0, c.r, c.g, c.b, 0.45);
    cairo_pattern_add_color_stop_rgba(glow, 1, c.r, c.g, c.b, 0.0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, 0, 0, 56, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    cairo_restore(cr);
  }
}

// The glow over one zone of the dial, laid out over kDialGlow.
void PaintRockGlow(Canvas& canvas, int level) {
  canvas.FillPixels([](int, int) { return Rgb{}; });
  cairo_t* cr = canvas.Cr();
  const double sx = canvas.Width() / kDialGlow.Width(), sy = canvas.Height() / kDialGlow.Height();
  const double cx = (kNeedlePivot.x - kDialGlow.x0) * sx, cy = (kDialGlow.y1 - kNeedlePivot.y) * sy;
  const double zone = 2 * kDialSweep / 3;
  const double from = -kDialSweep + zone * level, to = from + zone;
  const Rgb c = kRockColours[level];
  for (int pass = 6; pass >= 0; --pass) {
    const double spread = pass * 0.35;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, sx, sy);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, kDialOuter + spread, (from - 90 - spread * 2) * M_PI / 180,
              (to - 90 + spread * 2) * M_PI / 180);
    cairo_arc_negative(cr, 0, 0, std::max(0.5, kDialInner - spread), (to - 90 + spread * 2) * M_PI / 180,
                       (from - 90 - spread * 2) * M_PI / 180);
    cairo_close_path(cr);
    cairo_restore(cr);
    SetColour(cr, pass == 0 ? Lighter(c, 0.3) : c, pass == 0 ? 0.9 : 0.16);
    cairo_fill(cr);
  }
}

void WriteHudImages(Output& out) {
  {
    Canvas plates(kAtlasWidth, kAtlasHeight);
    PaintPlates(plates);
    plates.WriteWithAlpha(out, "MODELS/hudplate.png");
  }
  {
    Canvas panel(256, 64);
    PaintScoreGlint(panel);
    panel.WriteOpaque(out, "MODELS/scoreglint.png");
  }
  {
    Canvas digits(1024, 64);
    PaintDigits(digits);
    digits.WriteWithAlpha(out, "MODELS/digits.png");
  }
  {
    Canvas badges(128, 1024);
    PaintBadges(badges);
    badges.WriteWithAlpha(out, "MODELS/multiplier.png");
  }
  {
    Canvas lights(32, 256);
    PaintStreakLights(lights);
    lights.WriteWithAlpha(out, "MODELS/streak.png");
  }
  {
    Canvas bar(512, 32);
    PaintStarBar(bar);
    bar.WriteOpaque(out, "MODELS/starbar.png");
  }
  {
    Canvas needle(32, 256);
    PaintNeedle(needle);
    needle.WriteWithAlpha(out, "MODELS/needle.png");
  }
  {
    Canvas text(512, 512);
    PaintRockText(text);
    text.WriteWithAlpha(out, "MODELS/rocktext.png");
    Canvas glow(512, 512);
    PaintRockTextGlow(glow);
    glow.WriteOpaque(out, "MODELS/rocktextglow.png");
  }
  for (int level = 0; level < 3; ++level) {
    Canvas glow(256, 128);
    PaintRockGlow(glow, level);
    glow.WriteOpaque(out, "MODELS/rockglow" + std::to_string(level + 1) + ".png");
  }
}

// --- Models -----------------------------------------------------------------

MaterialSpec HudMaterial(const std::string& name, const std::string& image, bool alpha) {
  MaterialSpec spec;
  spec.name = name;
  spec.diffuse = image;
  if (alpha) spec.opacity = AlphaName(image);
  // Lit evenly whatever the stage's lights: the HUD is a display.
  spec.selfIllumColour = {0.85f, 0.85f, 0.85f};
  spec.ambient = {1, 1, 1};
  return spec;
}

MaterialSpec HudGlow(const std::string& name, const std::string& image) {
  MaterialSpec spec;
  spec.name = name;
  spec.selfIllum = image;
  spec.selfIllumColour = {1, 1, 1};
  return spec;
}

void WriteQuadModel(Output& out, const std::string& path, const Mesh& mesh, const MaterialSpec& material) {
  ModelScene scene;
  scene.AddMesh(material.name, mesh, scene.AddMaterial(material));
  ExportModel(scene, out, path);
}

Mesh PlateQuad(const Rect& r, float z, UvRect uv) { return FacingQuad(r.Centre(z), r.Width(), r.Height(), uv); }

void WriteSceneBackground(Output& out) {
  ModelScene scene;
  Mesh plates = PlateQuad(kLeftPlate, kPlateZ, kLeftMap.Uv());
  plates.Append(PlateQuad(kRightPlate, kPlateZ, kRightMap.Uv()));
  scene.AddMesh("HudPlates", plates, scene.AddMaterial(HudMaterial("HudPlates", "hudplate.png", true)));
  // The needle turns about the pivot in the dial's plane (about z).
  scene.AddHelper("NEEDLE", kNeedlePivot);
  // The Star Power glow strip runs along the frame's z axis from the bar's
  // left end, its width across the frame's x axis, facing the player (y).
  scene.AddHelper("GLOWBAR", {kBarStart.x, kBarStart.y, kFrontZ - 0.1f}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0});
  ExportModel(scene, out, "MODELS/scenebackground.tmd");
}

void WriteScore(Output& out) {
  // The glass window is part of the plate; this is its glint, drawn
  // additively in front of the digits, so the order of drawing does not
  // matter.
  WriteQuadModel(out, "MODELS/scoredigits.tmd", PlateQuad(kScorePanel, kFrontZ - 0.15f, {}),
                 HudGlow("ScoreGlint", "scoreglint.png"));
  const UvRect cell0 = Cell(0, 0, 48.0 / 1024, 1, 1024, 64);
  for (int i = 0; i < 6; ++i) {
    const Vec3 centre = kFirstDigit + Vec3{kDigitStep * static_cast<float>(i), 0, 0};
    WriteQuadModel(out, "MODELS/sdigit" + std::to_string(i + 1) + ".tmd",
                   FacingQuad(centre, kDigitWidth, kDigitHeight, cell0), HudMaterial("Digit", "digits.png", true));
  }
}

void WriteMultiplier(Output& out) {
  WriteQuadModel(out, "MODELS/multiplierdigits.tmd",
                 PlateQuad(kBadge, kMiddleZ, Cell(0, 0, 109.0 / 128, 109.0 / 1024, 128, 1024)),
                 HudMaterial("Multiplier", "multiplier.png", true));
  const UvRect cell0 = Cell(0, 0, 48.0 / 1024, 1, 1024, 64);
  const Vec3 centre = kBadge.Centre(kFrontZ);
  WriteQuadModel(out, "MODELS/multidigit1.tmd", FacingQuad(centre + Vec3{-1.55f, -0.2f, 0}, 3.0f, 4.0f, cell0),
                 HudMaterial("Digit", "digits.png", true));
  WriteQuadModel(out, "MODELS/multidigit2.tmd", FacingQuad(centre + Vec3{1.3f, 0, 0}, 3.6f, 4.8f, cell0),
                 HudMaterial("Digit", "digits.png", true));
}

void WriteStreakLights(Output& out) {
  const UvRect row0 = Cell(0, 0, 1, 32.0 / 256, 32, 256);
  for (int i = 0; i < 10; ++i) {
    const Vec3 centre = kFirstStreak + Vec3{kStreakStep * static_cast<float>(i), 0, 0};
    WriteQuadModel(out, "MODELS/streaknode" + std::to_string(i + 1) + ".tmd",
                   FacingQuad(centre, kStreakSize, kStreakSize, row0), HudMaterial("Streak", "streak.png", true));
  }
}

void WriteRockMeter(Output& out) {
  // Upright at rest; the game turns it about the NEEDLE pivot.
  WriteQuadModel(out, "MODELS/needle.tmd",
                 FacingQuad(kNeedlePivot + Vec3{0, kDialOuter / 2 - 0.2f, kFrontZ - kNeedlePivot.z - 0.05f}, 1.3f,
                            kDialOuter + 0.8f),
                 HudMaterial("Needle", "needle.png", true));
  WriteQuadModel(out, "MODELS/rocktext.tmd",
                 FacingQuad(kRockTextCentre, kRockTextWidth, kRockTextHeight, Cell(0, 0, 1, 80.0 / 512, 512, 512)),
                 HudMaterial("RockText", "rocktext.png", true));
  WriteQuadModel(out, "MODELS/rocktextglow.tmd",
                 FacingQuad(kRockTextCentre + Vec3{0, 0, -0.15f}, kRockTextWidth * 1.25f, kRockTextHeight * 2.0f,
                            Cell(0, 0, 1, 128.0 / 512, 512, 512)),
                 HudGlow("RockTextGlow", "rocktextglow.png"));
  for (int level = 0; level < 3; ++level) {
    const std::string n = std::to_string(level + 1);
    WriteQuadModel(out, "MODELS/rockglow" + n + ".tmd", PlateQuad(kDialGlow, kMiddleZ, {}),
                   HudGlow("RockGlow", "rockglow" + n + ".png"));
  }
}

void WriteStarBar(Output& out) {
  // The bar shows the image's right (empty) half; the game moves u by
  // -0.5 × starPower, bringing the full half in from the left.
  const Rect bar{kBarStart.x, kBarStart.y - kBarHeight / 2, kBarStart.x + kBarLength, kBarStart.y + kBarHeight / 2};
  WriteQuadModel(out, "MODELS/starbar.tmd", PlateQuad(bar, kFrontZ, Cell(0.5, 0, 1, 1, 512, 32)),
                 HudMaterial("StarBar", "starbar.png", false));
}

} // namespace

void WriteHudModels(Output& out) {
  WriteHudImages(out);
  WriteSceneBackground(out);
  WriteScore(out);
  WriteMultiplier(out);
  WriteStreakLights(out);
  WriteRockMeter(out);
  WriteStarBar(out);
}

} // namespace content
