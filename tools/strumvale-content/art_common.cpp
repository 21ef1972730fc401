/*
 * Drawing helpers for generated art on a cairo context. PaintPath takes whatever path is current
 * and paints it in layers: graded glow strokes, an offset shadow, an outline, then a vertical
 * gradient fill. DrawText and DrawLogo build text and shape paths and hand them to PaintPath.
 * DrawStage paints a full backdrop. Modulate and ModulateAlpha then rewrite a Canvas's
 * premultiplied ARGB pixels in place.
 */
#include "art_common.h"

#include <algorithm>
#include <cmath>

namespace content::art {

void PaintPath(cairo_t* cr, const TextStyle& style, double top, double bottom) {
  // Each stroke or fill clears the current path, so a copy is kept and appended again for each
  // layer; it is freed at the end.
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (style.glowRadius > 0) {
    const int steps = 10;
    // Strokes go from widest and faintest (i = 10: alpha 0) to narrowest and strongest (i = 1:
    // 0.405 × glowAlpha), so the inner ones land on top.
    for (int i = steps; i >= 1; --i) {
      cairo_new_path(cr);
      cairo_append_path(cr, path);
      const double t = double(i) / steps;
      SetRgb(cr, style.glow, style.glowAlpha * (1 - t) * 0.45);
      // A stroke is centred on the path, so doubling the width puts outlineWidth plus the glow
      // radius outside the edge.
      cairo_set_line_width(cr, 2 * (style.outlineWidth + style.glowRadius * t));
      cairo_stroke(cr);
    }
  }
  if (style.shadow > 0) {
    cairo_new_path(cr);
    // save/restore keeps the shadow's offset from moving the layers that follow.
    cairo_save(cr);
    cairo_translate(cr, style.shadow, style.shadow);
    cairo_append_path(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 2 * style.outlineWidth + 1);
    // Stroke and then fill, so the shadow covers both the outline's outer half and the shape's
    // inside.
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  if (style.outlineWidth > 0) {
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    SetRgb(cr, style.outline);
    // Only the outer half of this stroke stays visible; the fill painted next covers the inner
    // half.
    cairo_set_line_width(cr, 2 * style.outlineWidth);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  // The gradient runs from top to bottom in user space, so callers pass the text's vertical
  // extent.
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, top, 0, bottom);
  AddStop(fill, 0, style.fillTop);
  AddStop(fill, 1, style.fillBottom);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  cairo_path_destroy(path);
}

double DrawText(cairo_t* cr, const Face& face, double size, const char* text, double x, double y, Align align,
                const TextStyle& style) {
  face.Use(cr, size);
  const double width = TextWidth(cr, text);
  // Width is measured before the move, and the unshifted width is returned.
  if (align == Align::Centre) x -= width / 2;
  if (align == Align::Right) x -= width;
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text);
  // The fill gradient spans from 0.72 × size above the baseline down to the baseline.
  PaintPath(cr, style, y - size * 0.72, y);
  return width;
}

double FitSize(cairo_t* cr, const Face& face, double size, const char* text, double width) {
  face.Use(cr, size);
  // Shrinks linearly to fit: size 40, text 500 wide, limit 400 gives 32; text that already fits
  // keeps its size. The face is left set at the original size, so callers must call Use again with
  // the result.
  const double w = TextWidth(cr, text);
  return w > width ? size * width / w : size;
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A new sub-path keeps a line from being drawn from any earlier current point; the four quarter
  // arcs go clockwise from the top-right corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Glow(cairo_t* cr, double cx, double cy, double radius, std::uint32_t rgb, double alpha) {
  // The glow is full alpha at the centre, 45 % at 40 % of the radius and clear at the edge.
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
  AddStop(g, 0, rgb, alpha);
  AddStop(g, 0.4, rgb, alpha * 0.45);
  AddStop(g, 1, rgb, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void DrawLogo(cairo_t* cr, double cx, double cy, double size) {
  Face face(kFaceMain);
  // Without the main face nothing is drawn, not even the bolt.
  if (!face.Ok()) return;
  // A lightning bolt behind the name, in Star Power blue.
  cairo_save(cr);
  // Bolt coordinates lie within ±95 units, scaled by s and drawn around a point above and right of
  // the name.
  const double s = size / 100 * 0.72;
  cairo_translate(cr, cx + size * 0.05, cy - size * 0.4);
  cairo_move_to(cr, -40 * s, -95 * s);
  cairo_line_to(cr, 35 * s, -95 * s);
  cairo_line_to(cr, 5 * s, -20 * s);
  cairo_line_to(cr, 45 * s, -20 * s);
  cairo_line_to(cr, -35 * s, 95 * s);
  cairo_line_to(cr, -12 * s, 5 * s);
  cairo_line_to(cr, -52 * s, 5 * s);
  cairo_close_path(cr);
  TextStyle bolt{kElectricWhite, kElectric, 0x06121E, 3 * s, kElectric, 26 * s, 0.9, 0};
  PaintPath(cr, bolt, -95 * s, 95 * s);
  cairo_restore(cr);

  TextStyle name{0xFFFBEA, kOrange, 0x140800, 5 * s, 0xFF7A12, 22 * s, 0.7, 7 * s};
  face.Use(cr, size);
  const char* text = "STRUMVALE";
  const double width = TextWidth(cr, text);
  // A gentle upward sweep: each letter a little higher and larger towards
  // the middle.
  double x = cx - width / 2;
  cairo_new_path(cr);
  for (const char* p = text; *p; ++p) {
    char one[2] = {*p, 0};
    const double w = TextWidth(cr, one);
    // t is the letter centre's offset from cx as a fraction of half the name width (about -1 to
    // 1); the baseline moves down by t² × 0.08 × size, so the centre letter stays on cy and the
    // outer letters sit lowest.
    const double t = (x + w / 2 - cx) / (width / 2);
    cairo_move_to(cr, x, cy + t * t * size * 0.08);
    cairo_text_path(cr, one);
    x += w;
  }
  // All letters form one path, so glow, outline and fill treat the name as one shape.
  PaintPath(cr, name, cy - size * 0.72, cy + size * 0.05);

  // The underline: a glowing string across the name.
  cairo_new_path(cr);
  cairo_move_to(cr, cx - width * 0.52, cy + size * 0.2);
  cairo_curve_to(cr, cx - width * 0.2, cy + size * 0.28, cx + width * 0.2, cy + size * 0.12, cx + width * 0.52,
                 cy + size * 0.2);
  cairo_set_line_width(cr, 3 * s);
  // Only this style's glow colour is used, in the loop below.
  TextStyle string{kHotYellow, kHotYellow, 0, 0, kAmber, 10 * s, 0.8, 0};
  // A stroked line has no inside; paint its glow, then the line itself.
  cairo_path_t* line = cairo_copy_path(cr);
  // Five overlapping strokes at 12 % alpha, 23·s down to 7·s wide, build a glow that is densest
  // along the line.
  for (int i = 5; i >= 1; --i) {
    cairo_new_path(cr);
    cairo_append_path(cr, line);
    SetRgb(cr, string.glow, 0.12);
    cairo_set_line_width(cr, 3 * s + i * 4 * s);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  cairo_append_path(cr, line);
  SetRgb(cr, 0xFFF2C0);
  cairo_set_line_width(cr, 3 * s);
  cairo_stroke(cr);
  cairo_path_destroy(line);
}

void DrawStage(cairo_t* cr, int width, int height, std::uint32_t seed) {
  cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, height);
  AddStop(bg, 0, 0x05050A);
  AddStop(bg, 0.55, kStageDark);
  AddStop(bg, 0.8, 0x2A1A10);
  AddStop(bg, 1, 0x0A0705);
  cairo_set_source(cr, bg);
  cairo_paint(cr);
  cairo_pattern_destroy(bg);

  // Spotlight beams from rigs above the stage.
  const int beams = 6;
  for (int i = 0; i < beams; ++i) {
    // Beam tops spread evenly from 8 % to 92 % of the width, each moved up to ±30 px by Hash01
    // centred on zero; keys 1–3 give each beam its own offset, spread and drift.
    const double x0 = width * (0.08 + 0.84 * i / (beams - 1)) + (Hash01(std::uint32_t(i), 1, seed) - 0.5) * 60;
    const double spread = width * (0.10 + 0.06 * Hash01(std::uint32_t(i), 2, seed));
    const double x1 = x0 + (Hash01(std::uint32_t(i), 3, seed) - 0.5) * width * 0.5;
    // Beam 2 is electric blue; the other odd beams are amber and the other even ones orange.
    const std::uint32_t colour = i == 2 ? kElectric : (i % 2 ? kAmber : 0xFF8A3A);
    cairo_pattern_t* beam = cairo_pattern_create_linear(0, 0, 0, height * 0.9);
    AddStop(beam, 0, colour, 0.30);
    AddStop(beam, 1, colour, 0.0);
    cairo_set_source(cr, beam);
    // Each beam is a trapezoid 12 px wide at the top, widening to twice its spread at 90 % of the
    // height, and fading out as it goes down.
    cairo_move_to(cr, x0 - 6, 0);
    cairo_line_to(cr, x0 + 6, 0);
    cairo_line_to(cr, x1 + spread, height * 0.9);
    cairo_line_to(cr, x1 - spread, height * 0.9);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(beam);
    Glow(cr, x0, 0, 40, colour, 0.9);
  }
  // Haze on the floor.
  cairo_pattern_t* floor = cairo_pattern_create_linear(0, height * 0.78, 0, height);
  AddStop(floor, 0, kOrange, 0);
  AddStop(floor, 0.35, kOrange, 0.22);
  AddStop(floor, 1, 0x000000, 0);
  cairo_set_source(cr, floor);
  cairo_rectangle(cr, 0, height * 0.78, width, height * 0.22);
  cairo_fill(cr);
  cairo_pattern_destroy(floor);
}

void Modulate(Canvas& canvas, const std::function<double(int x, int y)>& factor) {
  // Flush before touching the pixels and mark them dirty after, so cairo's cached state matches
  // the memory that was written.
  cairo_surface_flush(canvas.Surface());
  unsigned char* data = cairo_image_surface_get_data(canvas.Surface());
  const int stride = cairo_image_surface_get_stride(canvas.Surface());
  for (int y = 0; y < canvas.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < canvas.Width(); ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      const double f = factor(x, y);
      auto ch = [&](int shift) {
        const double v = double((p >> shift) & 255) * f;
        // Pixels are premultiplied, so each colour channel is clamped to its own alpha: channel
        // 200 × 1.5 = 300 becomes 255 when alpha is 255. Alpha itself is unchanged.
        return std::uint32_t(std::clamp(v + 0.5, 0.0, double(a)));
      };
      row[x] = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  }
  cairo_surface_mark_dirty(canvas.Surface());
}

void ModulateAlpha(Canvas& canvas, const std::function<double(int x, int y)>& factor) {
  cairo_surface_flush(canvas.Surface());
  unsigned char* data = cairo_image_surface_get_data(canvas.Surface());
  const int stride = cairo_image_surface_get_stride(canvas.Surface());
  for (int y = 0; y < canvas.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < canvas.Width(); ++x) {
      const std::uint32_t p = row[x];
      // Scaling all four channels by one factor in [0, 1] keeps the premultiplied rule: f = 0.5
      // turns alpha 255 into 128 and red 200 into 100.
      const double f = std::clamp(factor(x, y), 0.0, 1.0);
      auto ch = [&](int shift) { return std::uint32_t(double((p >> shift) & 255) * f + 0.5); };
      row[x] = (ch(24) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  }
  cairo_surface_mark_dirty(canvas.Surface());
}

} // namespace content::art
