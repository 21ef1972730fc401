/*
 * Draws the particle and glow pictures with Cairo and returns them as in-memory PNG bytes. Most
 * pictures go through Canvas, an ARGB surface whose context adds every fill and stroke, so
 * overlapping soft lights brighten one another; its Finish splits the result into a colour PNG and
 * a grey alpha PNG. Flip-books wrap each frame in BeginCell and EndCell, which clip drawing to one
 * cell and move the origin there. A seeded Random stream makes each picture repeatable, and the
 * order of the draws decides which values each shape receives. WoodChip alone draws an opaque RGB
 * surface directly.
 */
#include "particle_art.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace content::particle_art {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A small fixed generator so that the pictures never change between runs.
class Random {
public:
  // The seed is spread by a multiply before the first step, so neighbouring seeds start far apart;
  // seed 0 gives state 1.
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  double Next() {
    // Unsigned arithmetic wraps modulo 2^32. The top 24 bits of the new state become a fraction in
    // [0, 1): from state 1 the next state is 1015568748, whose top 24 bits are 3967065, giving
    // about 0.2365.
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24);
  }
  // Returns a value in [a, b), never b itself.
  double Range(double a, double b) { return a + (b - a) * Next(); }

private:
  std::uint32_t state_;
};

// Cairo calls this once per chunk of PNG output; the closure is the byte vector passed by
// EncodePng, and each chunk is appended in order.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::vector<std::uint8_t> EncodePng(cairo_surface_t* surface) {
  std::vector<std::uint8_t> bytes;
  // Flushing first makes any pending drawing part of the encoded image.
  cairo_surface_flush(surface);
  cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes);
  return bytes;
}

// An ARGB drawing surface; light is added with CAIRO_OPERATOR_ADD.
class Canvas {
public:
  Canvas(int width, int height)
      : width_(width),
        height_(height),
        surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        cr_(cairo_create(surface_)) {
    // Every later fill and stroke adds to what is already there instead of painting over it, so
    // layered blobs and strokes build up brightness until the channels saturate.
    cairo_set_operator(cr_, CAIRO_OPERATOR_ADD);
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  // Copying is removed because the destructor frees the surface and context, and two copies would
  // free them twice.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* Cr() const { return cr_; }

  // Restricts drawing to one flip-book cell and moves the origin there.
  void BeginCell(int x, int y, int width, int height) {
    // The save is undone by EndCell, which drops both the clip and the translation, so every
    // BeginCell needs its EndCell before the next cell starts.
    cairo_save(cr_);
    // A border of black keeps filtering from reaching a neighbouring frame.
    cairo_rectangle(cr_, x + 2, y + 2, width - 4, height - 4);
    // The clip is set before the translate, so it is in canvas coordinates: the cell at (64, 64)
    // of size 64 accepts drawing only from 66 to 126 on each axis.
    cairo_clip(cr_);
    cairo_translate(cr_, x, y);
  }
  void EndCell() { cairo_restore(cr_); }

  // A soft round light: colour times intensity at the centre, fading out
  // with a bell curve to nothing at `radius`.
  void Blob(double x, double y, double radius, Rgb c, double intensity) {
    // A zero or negative radius or intensity draws nothing, which lets callers fade a blob out
    // just by driving its intensity to zero.
    if (radius <= 0 || intensity <= 0) return;
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    for (int i = 0; i <= 6; ++i) {
      const double t = i / 6.0;
      // Seven stops at steps of 1/6. At t = 0 the alpha is the intensity clamped to 1, at t = 0.5
      // it is about 0.18 times the intensity (exp(-1) times 0.5), and at t = 1 it is 0, so the
      // edge never shows a hard rim.
      const double a = std::clamp(intensity * std::exp(-4.0 * t * t) * (1 - t), 0.0, 1.0);
      cairo_pattern_add_color_stop_rgba(p, t, c.r, c.g, c.b, a);
    }
    cairo_set_source(cr_, p);
    cairo_arc(cr_, x, y, radius, 0, 2 * kPi);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
  }

  // An elongated light along `angle`: a blob stretched to length x width.
  void Streak(double x, double y, double angle, double length, double width, Rgb c, double intensity) {
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, angle);
    // After the scale a unit circle is an ellipse with semi-axes length and width, and the
    // gradient is set inside the same transform, so the falloff stretches with it. The ellipse
    // runs both ways along the angle, so one streak makes two opposite rays.
    cairo_scale(cr_, length, width);
    Blob(0, 0, 1, c, intensity);
    cairo_restore(cr_);
  }

  void Stroke(const std::vector<std::pair<double, double>>& points, double width, Rgb c, double alpha) {
    // Fewer than two points make no segment, so nothing is drawn.
    if (points.size() < 2) return;
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr_, points[0].first, points[0].second);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].first, points[i].second);
    cairo_stroke(cr_);
  }

  // The colour image (light on black) and the coverage as grey.
  Picture Finish() {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    cairo_surface_t* colour = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    cairo_surface_flush(colour);
    cairo_surface_flush(alpha);
    unsigned char* colourData = cairo_image_surface_get_data(colour);
    unsigned char* alphaData = cairo_image_surface_get_data(alpha);
    const int colourStride = cairo_image_surface_get_stride(colour);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        std::uint32_t argb;
        std::memcpy(&argb, data + y * stride + x * 4, 4);
        // Premultiplied colour is the colour over black.
        const std::uint32_t rgb = argb & 0xFFFFFFu;
        const std::uint32_t a = argb >> 24;
        // The alpha byte is copied into all three channels, so the second image is grey coverage:
        // 255 for a fully covered texel, 0 where nothing was drawn.
        const std::uint32_t grey = (a << 16) | (a << 8) | a;
        std::memcpy(colourData + y * colourStride + x * 4, &rgb, 4);
        // Both output surfaces have the same format and width, so they share one stride.
        std::memcpy(alphaData + y * colourStride + x * 4, &grey, 4);
      }
    }
    // Marking dirty after writing through the raw pointers makes Cairo use the new texels when
    // encoding.
    cairo_surface_mark_dirty(colour);
    cairo_surface_mark_dirty(alpha);
    Picture picture{EncodePng(colour), EncodePng(alpha)};
    cairo_surface_destroy(colour);
    cairo_surface_destroy(alpha);
    return picture;
  }

private:
  int width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Linear blend from a at t = 0 to b at t = 1, with no clamping of t.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A jagged line from (x0, y0) to (x1, y1) by midpoint displacement.
void Jag(std::vector<std::pair<double, double>>& out, double x0, double y0, double x1, double y1, double spread,
         int depth, Random& random) {
  // Only end points are appended, so the caller must put the start point in first; depth d appends
  // 2^d points.
  if (depth == 0) {
    out.emplace_back(x1, y1);
    return;
  }
  const double mx = (x0 + x1) / 2 + random.Range(-spread, spread);
  // Vertical displacement is only 0.3 of the horizontal, and the spread halves at each level, so
  // the line wanders sideways in ever finer kinks.
  const double my = (y0 + y1) / 2 + random.Range(-spread, spread) * 0.3;
  Jag(out, x0, y0, mx, my, spread / 2, depth - 1, random);
  Jag(out, mx, my, x1, y1, spread / 2, depth - 1, random);
}

} // namespace

Picture Flames(Rgb hot, Rgb mid, Rgb cool, std::uint32_t seed) {
  constexpr int kCell = 64;
  Canvas canvas(kCell * 4, kCell * 4);
  Random random(seed);
  for (int frame = 0; frame < 16; ++frame) {
    // Sixteen frames map t from 0 to 1 in steps of 1/15.
    const double t = frame / 15.0;
    canvas.BeginCell(frame % 4 * kCell, frame / 4 * kCell, kCell, kCell);
    // Grows quickly, then thins and dims as it burns out.
    const double size = 0.55 + 0.45 * std::sin(kPi * std::min(1.0, t * 1.6 + 0.15));
    // Full brightness until t = 0.55, then a linear fall to 0.2 at t = 1.
    const double brightness = t < 0.55 ? 1.0 : 1.0 - (t - 0.55) / 0.45 * 0.8;
    const double height = kCell * 0.6 * (0.6 + 0.4 * size);
    const double base = kCell * 0.74;
    // One phase per frame, drawn before the blob loop, so the sway pattern changes from frame to
    // frame.
    const double phase = random.Range(0, 2 * kPi);
    const int blobs = 16;
    for (int layer = 0; layer < 2; ++layer) {
      for (int k = 0; k < blobs; ++k) {
        const double u = k / double(blobs - 1);
        // Late frames break into separate tongues.
        if (t > 0.6 && random.Next() < (t - 0.6) * 1.4) continue;
        const double sway = std::sin(u * 4.5 + phase) * u * 9 * size + random.Range(-1.5, 1.5) * u;
        const double x = kCell / 2.0 + sway;
        const double y = base - u * height - t * 6;
        // Blobs shrink towards the tip: taper is 1 at the base (u = 0) and 0 at the top (u = 1).
        const double taper = std::pow(1 - u, 0.7);
        if (layer == 0) {
          // The outer body runs from the mid colour at the base to the cool colour, reached at u =
          // 1/1.3 and held above it.
          const Rgb c = Mix(mid, cool, std::min(1.0, u * 1.3));
          canvas.Blob(x, y, (taper * 17 + 5) * size, c, 0.26 * brightness);
        } else if (u < 0.6) {
          const Rgb c = Mix(hot, mid, u / 0.6);
          // The core only covers the lower 60 percent of the flame and dims as it rises, with its
          // colour going from hot to mid.
          canvas.Blob(x, y + 2, (taper * 10 + 3) * size, c, 0.34 * brightness * (1 - u));
        }
      }
    }
    canvas.EndCell();
  }
  return canvas.Finish();
}

Picture Smoke(Rgb colour, std::uint32_t seed) {
  constexpr int kCell = 64;
  Canvas canvas(kCell * 2, kCell * 2);
  Random random(seed);
  for (int frame = 0; frame < 4; ++frame) {
    canvas.BeginCell(frame % 2 * kCell, frame / 2 * kCell, kCell, kCell);
    for (int k = 0; k < 9; ++k) {
      // Each puff is nine overlapping blobs within 10 texels of the cell centre, so the added
      // light thickens in the middle.
      const double angle = random.Range(0, 2 * kPi), distance = random.Range(0, 10);
      // Shade above 1 makes some blobs brighter than the given colour.
      const double shade = random.Range(0.75, 1.15);
      canvas.Blob(32 + std::cos(angle) * distance, 32 + std::sin(angle) * distance, random.Range(16, 24),
                  {colour.r * shade, colour.g * shade, colour.b * shade}, 0.16);
    }
    canvas.EndCell();
  }
  return canvas.Finish();
}

Picture Star(Rgb colour, double rayLength, double rayWidth) {
  Canvas canvas(64, 64);
  const Rgb white{1, 1, 1};
  canvas.Blob(32, 32, 20, colour, 0.55);
  // Two streaks at 0 and a quarter turn give the four long points, since each streak is symmetric
  // about the centre.
  for (int i = 0; i < 2; ++i) canvas.Streak(32, 32, i * kPi / 2, rayLength, rayWidth, colour, 0.9);
  // The diagonal rays are 0.45 of the main length and fainter.
  for (int i = 0; i < 2; ++i) canvas.Streak(32, 32, kPi / 4 + i * kPi / 2, rayLength * 0.45, rayWidth, colour, 0.6);
  for (int i = 0; i < 2; ++i) canvas.Streak(32, 32, i * kPi / 2, rayLength * 0.6, rayWidth * 0.5, white, 0.7);
  canvas.Blob(32, 32, 7, white, 1.0);
  return canvas.Finish();
}

Picture Spark(Rgb colour) {
  Canvas canvas(32, 32);
  canvas.Blob(16, 16, 15, colour, 0.7);
  // The core is 70 percent of the way from the colour to white.
  canvas.Blob(16, 16, 6, Mix(colour, {1, 1, 1}, 0.7), 1.0);
  return canvas.Finish();
}

Picture SparkBurst(Rgb colour, std::uint32_t seed) {
  Canvas canvas(64, 64);
  Random random(seed);
  const Rgb white{1, 1, 1};
  canvas.Blob(32, 32, 14, colour, 0.6);
  for (int i = 0; i < 26; ++i) {
    const double angle = random.Range(0, 2 * kPi), length = random.Range(10, 30);
    const double ex = 32 + std::cos(angle) * length, ey = 32 + std::sin(angle) * length;
    cairo_t* cr = canvas.Cr();
    // The gradient runs from white at the centre through the colour at 40 percent to transparent
    // at the trail end.
    cairo_pattern_t* p = cairo_pattern_create_linear(32, 32, ex, ey);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 0.4, colour.r, colour.g, colour.b, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, colour.r, colour.g, colour.b, 0);
    cairo_set_source(cr, p);
    cairo_set_line_width(cr, random.Range(0.8, 1.6));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 32, 32);
    cairo_line_to(cr, ex, ey);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
    // A bright bead at the end of some trails.
    if (random.Next() < 0.4) canvas.Blob(ex, ey, 2.5, Mix(colour, white, 0.5), 0.8);
  }
  canvas.Blob(32, 32, 5, white, 1.0);
  return canvas.Finish();
}

Picture Glow(Rgb colour, double falloff) {
  Canvas canvas(128, 128);
  cairo_t* cr = canvas.Cr();
  cairo_pattern_t* p = cairo_pattern_create_radial(64, 64, 0, 64, 64, 63);
  for (int i = 0; i <= 16; ++i) {
    const double t = i / 16.0;
    // With falloff 3 the alpha at the centre is 0.85, at half the radius about 0.30 (0.85 ×
    // exp(-0.75) × 0.75), and 0 at the rim.
    const double a = 0.85 * std::exp(-falloff * t * t) * (1 - t * t);
    // White at the centre blending fully to the colour by t = 1/6.
    const Rgb c = Mix({1, 1, 1}, colour, std::min(1.0, t * 6));
    cairo_pattern_add_color_stop_rgba(p, t, c.r, c.g, c.b, a);
  }
  cairo_set_source(cr, p);
  // The pattern's default extend leaves everything beyond radius 63 transparent, so painting the
  // whole canvas still yields a round glow.
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  return canvas.Finish();
}

Picture Lightning(Rgb colour, std::uint32_t seed) {
  constexpr int kWidth = 32, kHeight = 128;
  Canvas canvas(kWidth * 4, kHeight * 2);
  Random random(seed);
  const Rgb white{1, 1, 1};
  for (int frame = 0; frame < 8; ++frame) {
    canvas.BeginCell(frame % 4 * kWidth, frame / 4 * kHeight, kWidth, kHeight);
    // The bolt starts near the cell's horizontal centre at y = 3 and Jag adds 32 points down to y
    // = 125, giving 33 points.
    std::vector<std::pair<double, double>> bolt{{16 + random.Range(-3, 3), 3}};
    Jag(bolt, bolt[0].first, 3, 16 + random.Range(-3, 3), kHeight - 3, 14, 5, random);
    std::vector<std::vector<std::pair<double, double>>> branches;
    for (int b = 0; b < 2; ++b) {
      // The cast truncates Range(4, 20) to an index from 4 to 19, so branches leave from the upper
      // part of the bolt and the index stays inside its 33 points.
      const auto& from = bolt[static_cast<std::size_t>(random.Range(4, 20))];
      const double side = random.Next() < 0.5 ? -1 : 1;
      std::vector<std::pair<double, double>> branch{from};
      // Each branch goes 6 to 12 texels to one side and 18 to 34 down, in 8 jagged steps after its
      // start point.
      Jag(branch, from.first, from.second, from.first + side * random.Range(6, 12), from.second + random.Range(18, 34),
          5, 3, random);
      branches.push_back(branch);
    }
    for (auto& branch : branches) {
      canvas.Stroke(branch, 4, colour, 0.25);
      canvas.Stroke(branch, 1.2, Mix(colour, white, 0.5), 0.7);
    }
    // Three passes from wide and faint to thin and white add up to a glow around a hot core.
    canvas.Stroke(bolt, 9, colour, 0.18);
    canvas.Stroke(bolt, 4.5, colour, 0.45);
    canvas.Stroke(bolt, 1.8, white, 0.95);
    canvas.EndCell();
  }
  return canvas.Finish();
}

Picture HitFlash(Rgb hot, Rgb ring) {
  constexpr int kCell = 128;
  Canvas canvas(kCell * 4, kCell * 2);
  const Rgb white{1, 1, 1};
  for (int frame = 0; frame < 8; ++frame) {
    const double t = frame / 7.0;
    canvas.BeginCell(frame % 4 * kCell, frame / 4 * kCell, kCell, kCell);
    // Quadratic fade: 1 in frame 0, about 0.51 in frame 2 and 0 in the last frame.
    const double fade = (1 - t) * (1 - t);
    canvas.Blob(64, 64, 26 + 30 * t, hot, 0.9 * fade);
    canvas.Blob(64, 64, 12 + 6 * t, white, fade);
    // The shock ring.
    cairo_t* cr = canvas.Cr();
    // The ring widens quickly at first: radius 16 at t = 0, about 32 at frame 1 and 58 at the end,
    // inside the 62-texel reach of the clip.
    const double radius = 16 + 42 * std::sqrt(t);
    for (int pass = 0; pass < 3; ++pass) {
      cairo_set_source_rgba(cr, ring.r, ring.g, ring.b, (1 - t) * (0.22 + pass * 0.18));
      cairo_set_line_width(cr, (10 - pass * 3.5) * (1 - 0.5 * t));
      cairo_arc(cr, 64, 64, radius, 0, 2 * kPi);
      cairo_stroke(cr);
    }
    // Rays in the first frames.
    for (int i = 0; i < 8 && t < 0.6; ++i)
      canvas.Streak(64, 64, i * kPi / 4 + 0.2, 30 + 40 * t, 2.5, Mix(hot, white, 0.4), 0.8 * (1 - t / 0.6));
    canvas.EndCell();
  }
  return canvas.Finish();
}

std::vector<std::uint8_t> WoodChip(Rgb wood, Rgb grain, std::uint32_t seed) {
  constexpr int kWidth = 32, kHeight = 16;
  // An RGB24 surface has no alpha, and this context keeps Cairo's default operator rather than
  // adding, so the chip is opaque.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  Random random(seed);
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, kHeight);
  // Top lit at 1.15 times the wood colour and bottom shaded at 0.75 times.
  cairo_pattern_add_color_stop_rgb(shade, 0, wood.r * 1.15, wood.g * 1.15, wood.b * 1.15);
  cairo_pattern_add_color_stop_rgb(shade, 1, wood.r * 0.75, wood.g * 0.75, wood.b * 0.75);
  cairo_set_source(cr, shade);
  cairo_paint(cr);
  cairo_pattern_destroy(shade);
  for (int i = 0; i < 6; ++i) {
    const double y = random.Range(1, kHeight - 1);
    cairo_set_source_rgba(cr, grain.r, grain.g, grain.b, random.Range(0.35, 0.7));
    cairo_set_line_width(cr, random.Range(0.6, 1.4));
    cairo_move_to(cr, 0, y);
    cairo_curve_to(cr, 10, y + random.Range(-2, 2), 22, y + random.Range(-2, 2), kWidth, y + random.Range(-1, 1));
    cairo_stroke(cr);
  }
  cairo_set_source_rgba(cr, grain.r, grain.g, grain.b, 0.8);
  cairo_set_line_width(cr, 2);
  // A 2-wide stroke centred on the border leaves only its inner half inside the image, a 1-texel
  // dark rim.
  cairo_rectangle(cr, 0, 0, kWidth, kHeight);
  cairo_stroke(cr);
  cairo_destroy(cr);
  std::vector<std::uint8_t> bytes = EncodePng(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

} // namespace content::particle_art
