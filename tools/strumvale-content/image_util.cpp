/*
 * Turns Cairo ARGB32 drawings into RGB PNG files. Canvas owns a surface and its context, and
 * Texels reads the pixels back unpremultiplied. The Write functions then reshape those texels into
 * a separate grey alpha image, a magenta colour key or a plain opaque image. EncodeRgbPng copies
 * the result into an RGB24 surface and streams the PNG into memory, and encoding failures are
 * reported through Output::Fail. The noise helpers are pure integer hashes of their arguments, so
 * textures built on them repeat exactly between runs.
 */
#include "image_util.h"

#include <algorithm>
#include <cmath>

namespace content {

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

std::vector<std::uint32_t> Canvas::Texels(std::uint32_t matte) const {
  // Flushes so pending drawing is in memory before the raw pixels are read.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  std::vector<std::uint32_t> texels(std::size_t(width_) * std::size_t(height_));
  for (int y = 0; y < height_; ++y) {
    // Rows are stride bytes apart, which can exceed width * 4, so each row start comes from the
    // stride.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      std::uint32_t out;
      // A zero-alpha texel has no recoverable colour, so the matte RGB is used, with the alpha
      // byte left at 0.
      if (a == 0) {
        out = matte & 0xFFFFFFu;
      } else {
        // Undoes Cairo's premultiplication with rounding: a = 128, c = 64 gives (16320 + 64) / 128
        // = 128. The min caps the result at 255.
        auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        out = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
      }
      texels[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = out;
    }
  }
  return texels;
}

std::string AlphaName(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::string(path) + "a";
  return std::string(path.substr(0, dot)) + "a" + std::string(path.substr(dot));
}

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::vector<std::uint32_t>& argb) {
  // An empty result is how callers detect failure, so bad sizes take the same path as encoding
  // errors.
  if (width <= 0 || height <= 0 || argb.size() != std::size_t(width) * std::size_t(height)) return {};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return {};
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < width; ++x) row[x] = argb[std::size_t(y) * std::size_t(width) + std::size_t(x)] | 0xFF000000u;
  }
  // Tells Cairo the pixel memory was changed outside its own drawing calls.
  cairo_surface_mark_dirty(surface);
  // libpng through Cairo: no time stamp or other varying chunk, so equal
  // texels give equal files.
  std::vector<std::uint8_t> png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* bytes, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), bytes, bytes + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  // Partial output is dropped so a failed encode always returns empty.
  if (status != CAIRO_STATUS_SUCCESS) png.clear();
  return png;
}

namespace {

bool WritePng(Output& out, std::string_view path, int width, int height, const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> png = EncodeRgbPng(width, height, argb);
  if (png.empty()) {
    out.Fail(std::string(path) + ": cannot encode the image");
    return false;
  }
  return out.Write(path, png);
}

} // namespace

bool WriteImagePair(Output& out, std::string_view colourPath, std::string_view alphaPath, const Canvas& canvas,
                    std::uint32_t matte) {
  std::vector<std::uint32_t> texels = canvas.Texels(matte);
  std::vector<std::uint32_t> alpha(texels.size());
  // Copies each alpha into R, G and B to make grey: alpha 0x80 becomes 0x808080.
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const std::uint32_t a = texels[i] >> 24;
    alpha[i] = (a << 16) | (a << 8) | a;
  }
  // Both files are written before the results are combined, so a failure in one does not skip the
  // other.
  const bool colourOk = WritePng(out, colourPath, canvas.Width(), canvas.Height(), texels);
  const bool alphaOk = WritePng(out, alphaPath, canvas.Width(), canvas.Height(), alpha);
  return colourOk && alphaOk;
}

bool WriteColourKeyed(Output& out, std::string_view path, const Canvas& canvas) {
  std::vector<std::uint32_t> texels = canvas.Texels();
  for (std::uint32_t& t : texels) {
    // Below half coverage, the texel becomes the key.
    if ((t >> 24) < 128) {
      t = 0xFFFF00FFu;
    } else if ((t & 0xFFFFFFu) == 0xFF00FFu) {
      // An opaque texel that is exactly magenta is moved to red 0xFE so the game cannot mistake it
      // for the key.
      t = 0xFFFE00FFu;
    }
  }
  return WritePng(out, path, canvas.Width(), canvas.Height(), texels);
}

bool WriteOpaque(Output& out, std::string_view path, const Canvas& canvas) {
  // Alpha is dropped, so partly covered texels keep their unpremultiplied colour and fully
  // transparent ones become black.
  return WritePng(out, path, canvas.Width(), canvas.Height(), canvas.Texels());
}

void SetRgb(cairo_t* cr, std::uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

void AddStop(cairo_pattern_t* pattern, double offset, std::uint32_t rgb, double alpha) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                                    (rgb & 255) / 255.0, alpha);
}

double Hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  // Mixes the inputs with multiplications that wrap modulo 2^32. Only the low 24 bits are kept and
  // divided by 2^24, so the result is below 1.
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return double(h & 0xFFFFFFu) / double(0x1000000);
}

double ValueNoise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  // Going through int64 makes negative floors wrap to unsigned lattice coordinates, rather than
  // converting a negative double straight to unsigned.
  const auto ix = std::uint32_t(std::int64_t(fx));
  const auto iy = std::uint32_t(std::int64_t(fy));
  double tx = x - fx;
  double ty = y - fy;
  // Smoothstep eases the blend so the noise has no creases at lattice lines: t = 0.25 gives
  // 0.15625.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = Hash01(ix, iy, seed);
  const double b = Hash01(ix + 1, iy, seed);
  const double c = Hash01(ix, iy + 1, seed);
  const double d = Hash01(ix + 1, iy + 1, seed);
  // Bilinear mix of the four corner hashes, first along x and then along y.
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double FractalNoise(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0;
  double amplitude = 0.5;
  double total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave doubles the frequency, halves the weight and uses a seed offset by 101.
    sum += amplitude * ValueNoise(x, y, seed + std::uint32_t(i) * 101u);
    total += amplitude;
    x *= 2;
    y *= 2;
    amplitude *= 0.5;
  }
  // Dividing by the summed weights keeps the result in [0, 1). With three octaves the weights
  // total 0.875.
  return sum / total;
}

} // namespace content
