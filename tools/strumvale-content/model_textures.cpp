/*
 * Draws model textures with Cairo on an ARGB canvas and writes them as PNG bytes through Output.
 * Canvas owns the surface and context that the drawing helpers here use: colour mixing, rounded
 * rectangles, outlined centred text, layered strokes and a coordinate hash. At write time the
 * premultiplied pixels are converted to straight colour. For textures with transparency, the
 * colour is first bled into empty texels, and the image is then split into an opaque colour PNG
 * and a grey alpha PNG named with an extra "a". Text uses a FreeType face that is loaded once and
 * cached.
 */
#include "model_textures.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace content::model_art {
namespace {

// Cairo's stream callback: appends each chunk to the vector passed as closure and always reports
// success.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

bool WriteSurface(Output& out, std::string_view path, cairo_surface_t* surface) {
  std::vector<std::uint8_t> bytes;
  // The whole PNG is built in memory before Output sees it, so a failed encode writes nothing.
  if (cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes) != CAIRO_STATUS_SUCCESS) {
    out.Fail(std::string(path) + ": cannot encode the image");
    return false;
  }
  return out.Write(path, bytes);
}

// Texels as (a, r, g, b) bytes, unpremultiplied.
struct Texel {
  std::uint8_t a, r, g, b;
};

// Cairo ARGB32 stores each pixel as a native-endian 32-bit word, with alpha in the top byte and
// colour premultiplied by it. Rows are stride bytes apart. Flushing first makes any pending
// drawing visible in the data.
std::vector<Texel> Unpremultiplied(cairo_surface_t* surface, int width, int height) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<Texel> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      auto channel = [&](int shift) {
        const std::uint32_t c = (p >> shift) & 0xFF;
        // Dividing by alpha, with rounding, restores straight colour, clamped to 255. With alpha
        // 128 and a channel of 64 this gives (64·255 + 64) / 128 = 128. Zero alpha gives 0,
        // because the colour is lost.
        return static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0);
      };
      texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = {
          static_cast<std::uint8_t>(a), channel(16), channel(8), channel(0)};
    }
  }
  return texels;
}

// Gives every fully transparent texel the colour of the nearest painted
// texel in its row, then (for rows with none) in its column.
void BleedColour(std::vector<Texel>& texels, int width, int height) {
  // The row pass fills texels from painted texels. The column pass also uses texels filled by the
  // row pass as sources, so it changes only rows that were entirely empty.
  std::vector<bool> known(texels.size());
  for (std::size_t i = 0; i < texels.size(); ++i) known[i] = texels[i].a > 0;
  // The forward pass records, for each k, the nearest known texel at or before k and its distance
  // (length + 1 if there is none). The backward pass swaps in a later known texel only if it is
  // strictly closer, so ties go to the earlier one. In a row of 5 known only at 0 and 4, texel 2
  // takes from 0 and texel 3 from 4.
  auto sweep = [&](int count, int length, auto index) {
    std::vector<int> source(static_cast<std::size_t>(length));
    std::vector<int> distance(static_cast<std::size_t>(length));
    for (int line = 0; line < count; ++line) {
      bool any = false;
      int last = -1;
      for (int k = 0; k < length; ++k) {
        if (known[index(line, k)]) last = k, any = true;
        source[static_cast<std::size_t>(k)] = last;
        distance[static_cast<std::size_t>(k)] = last < 0 ? length + 1 : k - last;
      }
      // A line with no known texel is left for the other pass.
      if (!any) continue;
      last = -1;
      for (int k = length - 1; k >= 0; --k) {
        if (known[index(line, k)]) last = k;
        if (last >= 0 && last - k < distance[static_cast<std::size_t>(k)]) source[static_cast<std::size_t>(k)] = last;
      }
      for (int k = 0; k < length; ++k) {
        const std::size_t i = index(line, k);
        if (known[i]) continue;
        const Texel& from = texels[index(line, source[static_cast<std::size_t>(k)])];
        // Only the colour is copied. Alpha stays 0, so the alpha image is unchanged.
        texels[i].r = from.r, texels[i].g = from.g, texels[i].b = from.b;
      }
      // The whole line now counts as known, so the column pass can use filled texels as sources.
      for (int k = 0; k < length; ++k) known[index(line, k)] = true;
    }
  };
  const auto w = static_cast<std::size_t>(width);
  sweep(height, width, [&](int y, int x) { return static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x); });
  // Same sweep with the roles of the axes swapped. An image with no painted texel stays as it is.
  sweep(width, height, [&](int x, int y) { return static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x); });
}

cairo_surface_t* OpaqueSurface(const std::vector<Texel>& texels, int width, int height, bool alphaAsGrey) {
  // RGB24 ignores the top byte. Each pixel carries either the straight colour or the alpha
  // repeated in all three channels. The caller owns the returned surface and must destroy it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const Texel& t =
          texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      row[x] = alphaAsGrey ? 0xFF000000u | std::uint32_t{t.a} << 16 | std::uint32_t{t.a} << 8 | t.a
                           : 0xFF000000u | std::uint32_t{t.r} << 16 | std::uint32_t{t.g} << 8 | t.b;
    }
  }
  // Tells Cairo the data was written directly.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// DejaVu Sans Bold from the Debian font package, read with FreeType so that
// no font configuration can substitute another face. The face lives as long
// as Cairo keeps it; null when the file is missing.
cairo_font_face_t* BoldFace() {
  static FT_Library library = nullptr;
  // Runs once, on the first call. A failure caches null for every later call, and CentredText then
  // falls back to choosing a face by name.
  static cairo_font_face_t* face = []() -> cairo_font_face_t* {
    if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, &ftFace) != 0) return nullptr;
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    static cairo_user_data_key_t key;
    // Ties the FreeType face's lifetime to the Cairo face: it is released only when Cairo destroys
    // the font face.
    cairo_font_face_set_user_data(cairoFace, &key, ftFace,
                                  [](void* data) { FT_Done_Face(static_cast<FT_Face>(data)); });
    return cairoFace;
  }();
  return face;
}

} // namespace

// Cairo image surfaces start cleared to zero, so the canvas is fully transparent until something
// is drawn.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_BEST);
}

Canvas::~Canvas() {
  // The context goes before the surface it draws on.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Overwrites every pixel as opaque, replacing earlier drawing. Channels are clamped to 0..1 and
// rounded to a byte, so 0.5 becomes 128.
void Canvas::FillPixels(const std::function<Rgb(int x, int y)>& colour) {
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  auto byte = [](double c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0, 1.0) * 255.0 + 0.5); };
  for (int y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      const Rgb c = colour(x, y);
      row[x] = 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    }
  }
  cairo_surface_mark_dirty(surface_);
}

bool Canvas::WriteOpaque(Output& out, std::string_view path) const {
  // No bleeding is needed because alpha is dropped. Fully transparent texels come out black.
  const std::vector<Texel> texels = Unpremultiplied(surface_, width_, height_);
  cairo_surface_t* colour = OpaqueSurface(texels, width_, height_, false);
  const bool ok = WriteSurface(out, path, colour);
  cairo_surface_destroy(colour);
  return ok;
}

bool Canvas::WriteWithAlpha(Output& out, std::string_view path) const {
  std::vector<Texel> texels = Unpremultiplied(surface_, width_, height_);
  BleedColour(texels, width_, height_);
  cairo_surface_t* colour = OpaqueSurface(texels, width_, height_, false);
  cairo_surface_t* alpha = OpaqueSurface(texels, width_, height_, true);
  // The colour file is written first; the alpha file is tried only if that succeeds.
  const bool ok = WriteSurface(out, path, colour) && WriteSurface(out, AlphaName(path), alpha);
  cairo_surface_destroy(colour);
  cairo_surface_destroy(alpha);
  return ok;
}

std::string AlphaName(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  // "wood.png" becomes "wooda.png". With no dot, or a dot only in a folder name, the "a" goes at
  // the end: "tex.d/wood" becomes "tex.d/wooda".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(path) + "a";
  return std::string(path.substr(0, dot)) + "a" + std::string(path.substr(dot));
}

// Linear blend with no clamping: t = 0 gives a, t = 1 gives b. Lighter and Darker mix towards
// white or black by amount.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Lighter(Rgb c, double amount) { return Mix(c, {1, 1, 1}, amount); }
Rgb Darker(Rgb c, double amount) { return Mix(c, {0, 0, 0}, amount); }

void SetColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // The radius is capped at half the smaller side, so a large radius gives a pill shape. The new
  // sub-path keeps the outline from joining an existing current point.
  radius = std::min({radius, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void CentredText(cairo_t* cr, std::string_view text, double x, double y, double size, double outline) {
  const std::string s(text);
  if (cairo_font_face_t* face = BoldFace())
    cairo_set_font_face(cr, face);
  else
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, s.c_str(), &extents);
  cairo_new_path(cr);
  // Subtracting half the ink size and the bearing centres the glyphs' ink box, rather than the
  // baseline, on (x, y).
  cairo_move_to(cr, x - extents.width / 2 - extents.x_bearing, y - extents.height / 2 - extents.y_bearing);
  cairo_text_path(cr, s.c_str());
  if (outline > 0) {
    // The caller's source is kept by reference while the dark outline is stroked, then restored
    // for the fill. The line is twice outline wide because half of it falls inside the glyphs.
    cairo_pattern_t* fill = cairo_pattern_reference(cairo_get_source(cr));
    cairo_set_source_rgba(cr, 0.02, 0.02, 0.03, 0.9);
    cairo_set_line_width(cr, outline * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_set_source(cr, fill);
    cairo_pattern_destroy(fill);
  }
  cairo_fill(cr);
}

void GlowStroke(cairo_t* cr, Rgb colour, double width, int passes, double alpha) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Strokes the current path passes times, from widest to narrowest, each at alpha / passes, so
  // the overlap builds up towards the centre. With passes 4 and width 8, the widths are 8, 6, 4
  // and 2. Cap and join stay round afterwards, and the path is cleared even when passes is 0.
  for (int i = passes; i >= 1; --i) {
    SetColour(cr, colour, alpha / passes);
    cairo_set_line_width(cr, width * i / passes);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

double Hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps modulo 2^32, so any int inputs are well defined. The same inputs
  // always give the same value.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // The low 24 bits scaled into [0, 1], where 0xFFFFFF maps to exactly 1.
  return static_cast<double>(h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
}

} // namespace content::model_art
