/*
 * Converts texels between the PixelFormat layouts and 0xAARRGGBB values, and builds whole-image
 * operations on that common form. Each operation unpacks a level into a vector of 32-bit ARGB
 * values (decoding DXT blocks when needed), works on those, and packs the result into the target
 * format, so compressed images can be read but only uncompressed ones written. The public
 * operations check IsConsistent first and build a fresh Image through CreateImage, replacing the
 * caller's image or `out` only after every step has succeeded. Resizing uses separable filters:
 * box taps for mip chains, bilinear samples for copies between surfaces of different sizes.
 */
#include "render/image_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

namespace {

// Widens an n-bit channel value to 8 bits by repeating its bits.
constexpr std::uint32_t Expand(std::uint32_t v, int bits) {
  // Bit repetition maps the top code to 255 exactly: 5-bit 31 gives 248 | 7 = 255 and 16 gives 128
  // | 4 = 132; 1-bit is any non-zero value to 255, and other widths, meaning 8, pass through
  // unchanged.
  switch (bits) {
    case 1:
      return v ? 255 : 0;
    case 4:
      return (v << 4) | v;
    case 5:
      return (v << 3) | (v >> 2);
    case 6:
      return (v << 2) | (v >> 4);
    default:
      return v;
  }
}

// Narrows an 8-bit channel value to n bits, rounding to the nearest step.
constexpr std::uint32_t Narrow(std::uint32_t v, int bits) {
  const std::uint32_t max = (1u << bits) - 1;
  // Rounds v * max / 255 to nearest: 5 bits of 128 gives 4095 / 255 = 16, and 132 also returns 16,
  // so Expand then Narrow keeps the code.
  return (v * max + 127) / 255;
}

// All multi-byte texel and block values are little-endian, independent of the host's byte order.
std::uint16_t Load16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
void Store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
std::uint32_t Load32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void Store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

// Alpha comes from the caller because X1R5G5B5 and A1R5G5B5 share this colour layout but differ in
// their top bit.
std::uint32_t Unpack555(std::uint32_t v, std::uint32_t alpha) {
  return MakeArgb(std::uint8_t(alpha), std::uint8_t(Expand((v >> 10) & 31, 5)), std::uint8_t(Expand((v >> 5) & 31, 5)),
                  std::uint8_t(Expand(v & 31, 5)));
}
// Only the colour bits are produced; PackArgb adds bit 15 for the alpha or padding bit.
std::uint32_t Pack555(std::uint32_t argb) {
  return (Narrow(ArgbR(argb), 5) << 10) | (Narrow(ArgbG(argb), 5) << 5) | Narrow(ArgbB(argb), 5);
}
std::uint32_t Unpack444(std::uint32_t v, std::uint32_t alpha) {
  return MakeArgb(std::uint8_t(alpha), std::uint8_t(Expand((v >> 8) & 15, 4)), std::uint8_t(Expand((v >> 4) & 15, 4)),
                  std::uint8_t(Expand(v & 15, 4)));
}
std::uint32_t Pack444(std::uint32_t argb) {
  return (Narrow(ArgbR(argb), 4) << 8) | (Narrow(ArgbG(argb), 4) << 4) | Narrow(ArgbB(argb), 4);
}

// The 6-bit green field gets its own expansion; these values are always opaque.
std::uint32_t Unpack565(std::uint32_t v) {
  return MakeArgb(255, std::uint8_t(Expand((v >> 11) & 31, 5)), std::uint8_t(Expand((v >> 5) & 63, 6)),
                  std::uint8_t(Expand(v & 31, 5)));
}

bool LevelExists(const Image& image, std::uint32_t level, std::uint32_t face) {
  // IsConsistent runs first so the level and face indices can be trusted to hit sized data.
  return IsConsistent(image) && level < image.mipLevels && face < image.faces;
}

// The texels of one level as 0xAARRGGBB values, decoding compressed data.
std::vector<std::uint32_t> UnpackLevel(const Image& image, std::uint32_t level, std::uint32_t face) {
  const std::uint32_t w = image.LevelWidth(level), h = image.LevelHeight(level);
  const std::vector<std::uint8_t>& bytes = image.Level(level, face);
  std::vector<std::uint32_t> texels(std::size_t(w) * h);
  if (IsCompressed(image.format)) {
    std::vector<std::uint8_t> argb(texels.size() * 4);
    DecodeDxtLevel(image.format, bytes.data(), w, h, argb.data());
    // DecodeDxtLevel writes each texel with Store32, so Load32 reads back the same ARGB values.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = Load32(&argb[i * 4]);
    return texels;
  }
  const std::size_t bpp = BytesPerPixel(image.format);
  // Texels sit at i * bpp because rows are tightly packed, which IsConsistent guarantees through
  // the level sizes.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = UnpackArgb(image.format, &bytes[i * bpp]);
  return texels;
}

void PackLevel(const std::vector<std::uint32_t>& texels, PixelFormat format, std::vector<std::uint8_t>& out) {
  const std::size_t bpp = BytesPerPixel(format);
  // Resizes to exactly texels.size() * bpp and zero-fills, so formats PackArgb does not handle
  // come out as zeros.
  out.assign(texels.size() * bpp, 0);
  for (std::size_t i = 0; i < texels.size(); ++i) PackArgb(format, texels[i], &out[i * bpp]);
}

// One tap of a one-dimensional filter: a source index and its weight.
struct Tap {
  std::uint32_t index;
  float weight;
};

// Box filter taps: destination texel i covers the source interval
// [i * src / dst, (i + 1) * src / dst); each source texel is weighted by how
// much of it lies inside.
std::vector<std::vector<Tap>> BoxTaps(std::uint32_t src, std::uint32_t dst) {
  std::vector<std::vector<Tap>> taps(dst);
  const double scale = double(src) / dst;
  for (std::uint32_t i = 0; i < dst; ++i) {
    const double begin = i * scale, end = (i + 1) * scale;
    // Starting at floor(begin) covers the partial first texel; with 5 source and 2 destination
    // texels, destination 0 gets weights 0.4, 0.4, 0.2 and destination 1 gets 0.2, 0.4, 0.4, each
    // set summing to 1.
    for (auto s = std::uint32_t(begin); s < src && s < end; ++s) {
      const double covered = std::min<double>(end, s + 1.0) - std::max<double>(begin, s);
      // Slivers left by floating-point rounding are skipped rather than added as near-zero taps.
      if (covered > 1e-9) taps[i].push_back({s, float(covered / scale)});
    }
  }
  return taps;
}

// Adds 0.5 then truncates to round to nearest; the clamp keeps accumulated float error from
// wrapping past 255 or below 0.
std::uint8_t RoundChannel(float v) { return std::uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

std::vector<std::uint32_t> BoxFilter(const std::vector<std::uint32_t>& src, std::uint32_t sw, std::uint32_t sh,
                                     std::uint32_t dw, std::uint32_t dh) {
  const auto xTaps = BoxTaps(sw, dw), yTaps = BoxTaps(sh, dh);
  std::vector<std::uint32_t> out(std::size_t(dw) * dh);
  for (std::uint32_t y = 0; y < dh; ++y) {
    for (std::uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      // Each axis's weights sum to 1, so their products sum to 1 and the result needs no
      // renormalising.
      for (const Tap& ty : yTaps[y]) {
        for (const Tap& tx : xTaps[x]) {
          const std::uint32_t c = src[std::size_t(ty.index) * sw + tx.index];
          const float w = tx.weight * ty.weight;
          // Accumulators are A, R, G, B in the order MakeArgb takes them.
          acc[0] += w * ArgbA(c);
          acc[1] += w * ArgbR(c);
          acc[2] += w * ArgbG(c);
          acc[3] += w * ArgbB(c);
        }
      }
      out[std::size_t(y) * dw + x] =
          MakeArgb(RoundChannel(acc[0]), RoundChannel(acc[1]), RoundChannel(acc[2]), RoundChannel(acc[3]));
    }
  }
  return out;
}

// Bilinear resampling with texel centres aligned and edges clamped.
std::vector<std::uint32_t> LinearFilter(const std::vector<std::uint32_t>& src, std::uint32_t sw, std::uint32_t sh,
                                        std::uint32_t dw, std::uint32_t dh) {
  struct Sample {
    std::uint32_t i0, i1;
    float f;
  };
  auto samples = [](std::uint32_t s, std::uint32_t d) {
    std::vector<Sample> out(d);
    for (std::uint32_t i = 0; i < d; ++i) {
      // Maps destination texel centres onto source centres, then clamps: 2 source to 4 destination
      // gives positions 0, 0.25, 0.75, 1, the first and last clamped from -0.25 and 1.25.
      const float pos = std::clamp((i + 0.5f) * float(s) / float(d) - 0.5f, 0.0f, float(s - 1));
      const auto i0 = std::uint32_t(pos);
      // The second index is clamped at the last texel, so at the right or bottom edge both samples
      // are the same texel.
      out[i] = {i0, std::min(i0 + 1, s - 1), pos - float(i0)};
    }
    return out;
  };
  const auto xs = samples(sw, dw), ys = samples(sh, dh);
  std::vector<std::uint32_t> out(std::size_t(dw) * dh);
  for (std::uint32_t y = 0; y < dh; ++y) {
    for (std::uint32_t x = 0; x < dw; ++x) {
      const std::uint32_t c00 = src[std::size_t(ys[y].i0) * sw + xs[x].i0];
      const std::uint32_t c01 = src[std::size_t(ys[y].i0) * sw + xs[x].i1];
      const std::uint32_t c10 = src[std::size_t(ys[y].i1) * sw + xs[x].i0];
      const std::uint32_t c11 = src[std::size_t(ys[y].i1) * sw + xs[x].i1];
      const float fx = xs[x].f, fy = ys[y].f;
      std::uint8_t ch[4];
      for (int k = 0; k < 4; ++k) {
        // Shift 24, 16, 8, 0 picks A, R, G, B, matching MakeArgb's argument order.
        const int shift = 24 - 8 * k;
        auto at = [shift](std::uint32_t c) { return float((c >> shift) & 0xFF); };
        const float top = at(c00) + (at(c01) - at(c00)) * fx;
        const float bottom = at(c10) + (at(c11) - at(c10)) * fx;
        ch[k] = RoundChannel(top + (bottom - top) * fy);
      }
      out[std::size_t(y) * dw + x] = MakeArgb(ch[0], ch[1], ch[2], ch[3]);
    }
  }
  return out;
}

// DXT colour endpoints and the two or four colours between them.
void DecodeColorBlock(const std::uint8_t* block, bool allowTransparent, std::uint32_t out[16]) {
  // The two endpoints are compared as raw 16-bit values, not as expanded colours.
  const std::uint16_t c0 = Load16(block), c1 = Load16(block + 2);
  const std::uint32_t a = Unpack565(c0), b = Unpack565(c1);
  std::uint32_t palette[4] = {a, b, 0, 0};
  auto mix = [&](int wa, int wb, int div) {
    std::uint8_t ch[3];
    for (int k = 0; k < 3; ++k) {
      // Only R, G and B are interpolated; every palette entry except the transparent one is
      // opaque.
      const int shift = 16 - 8 * k;
      const int va = int((a >> shift) & 0xFF), vb = int((b >> shift) & 0xFF);
      // Adding div / 2 before dividing rounds to nearest, for the 2:1 thirds and the 1:1 midpoint
      // alike.
      ch[k] = std::uint8_t((wa * va + wb * vb + div / 2) / div);
    }
    return MakeArgb(255, ch[0], ch[1], ch[2]);
  };
  // DXT3 and DXT5 pass allowTransparent false, so their colour blocks always use the four-colour
  // mode whatever the endpoint order.
  if (c0 > c1 || !allowTransparent) {
    palette[2] = mix(2, 1, 3);
    palette[3] = mix(1, 2, 3);
  } else {
    palette[2] = mix(1, 1, 2);
    palette[3] = 0; // transparent black
  }
  const std::uint32_t bits = Load32(block + 4);
  // Two index bits per texel, texel 0 in the lowest bits, texels in row-major order within the
  // block.
  for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

} // namespace

std::uint32_t ColorToArgb(ColorF c) {
  // Clamps to 0..1 before scaling, so out-of-range floats saturate instead of wrapping.
  auto ch = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return MakeArgb(ch(c.a), ch(c.r), ch(c.g), ch(c.b));
}

ColorF ArgbToColor(std::uint32_t argb) {
  return {ArgbR(argb) / 255.0f, ArgbG(argb) / 255.0f, ArgbB(argb) / 255.0f, ArgbA(argb) / 255.0f};
}

std::uint32_t UnpackArgb(PixelFormat format, const std::uint8_t* p) {
  switch (format) {
    case PixelFormat::A8R8G8B8:
      return Load32(p);
    case PixelFormat::X8R8G8B8:
      return Load32(p) | 0xFF000000u;
    case PixelFormat::A8B8G8R8:
      // A8B8G8R8 bytes are R, G, B, A in memory, hence the reordering into MakeArgb.
      return MakeArgb(p[3], p[0], p[1], p[2]);
    case PixelFormat::X8B8G8R8:
      return MakeArgb(255, p[0], p[1], p[2]);
    case PixelFormat::R8G8B8:
      // 24-bit texels are stored B, G, R, with no alpha byte.
      return MakeArgb(255, p[2], p[1], p[0]);
    case PixelFormat::R5G6B5:
      return Unpack565(Load16(p));
    case PixelFormat::X1R5G5B5:
      return Unpack555(Load16(p), 255);
    case PixelFormat::A1R5G5B5: {
      const std::uint16_t v = Load16(p);
      // The single alpha bit expands to 0 or 255.
      return Unpack555(v, Expand(v >> 15, 1));
    }
    case PixelFormat::A4R4G4B4: {
      const std::uint16_t v = Load16(p);
      return Unpack444(v, Expand(v >> 12, 4));
    }
    case PixelFormat::X4R4G4B4:
      return Unpack444(Load16(p), 255);
    case PixelFormat::A8:
      return std::uint32_t(p[0]) << 24;
    default:
      // Formats not listed here, compressed ones included, read as 0 (transparent black).
      return 0;
  }
}

void PackArgb(PixelFormat format, std::uint32_t argb, std::uint8_t* p) {
  switch (format) {
    case PixelFormat::A8R8G8B8:
      Store32(p, argb);
      break;
    case PixelFormat::X8R8G8B8:
      // Padding bits are written as ones in every X format here (0xFF, 0x8000, 0xF000), not left
      // zero.
      Store32(p, argb | 0xFF000000u);
      break;
    case PixelFormat::A8B8G8R8:
    case PixelFormat::X8B8G8R8:
      p[0] = ArgbR(argb);
      p[1] = ArgbG(argb);
      p[2] = ArgbB(argb);
      p[3] = format == PixelFormat::A8B8G8R8 ? ArgbA(argb) : 255;
      break;
    case PixelFormat::R8G8B8:
      p[0] = ArgbB(argb);
      p[1] = ArgbG(argb);
      p[2] = ArgbR(argb);
      break;
    case PixelFormat::R5G6B5:
      // R5G6B5 has no alpha, so the source alpha is dropped.
      Store16(p, (Narrow(ArgbR(argb), 5) << 11) | (Narrow(ArgbG(argb), 6) << 5) | Narrow(ArgbB(argb), 5));
      break;
    case PixelFormat::X1R5G5B5:
      Store16(p, 0x8000u | Pack555(argb));
      break;
    case PixelFormat::A1R5G5B5:
      Store16(p, (Narrow(ArgbA(argb), 1) << 15) | Pack555(argb));
      break;
    case PixelFormat::A4R4G4B4:
      Store16(p, (Narrow(ArgbA(argb), 4) << 12) | Pack444(argb));
      break;
    case PixelFormat::X4R4G4B4:
      Store16(p, 0xF000u | Pack444(argb));
      break;
    case PixelFormat::A8:
      p[0] = ArgbA(argb);
      break;
    // Unlisted formats leave the destination bytes untouched.
    default:
      break;
  }
}

ColorF UnpackColor(PixelFormat format, const std::uint8_t* texel) { return ArgbToColor(UnpackArgb(format, texel)); }

void PackColor(PixelFormat format, ColorF color, std::uint8_t* texel) { PackArgb(format, ColorToArgb(color), texel); }

void DecodeDxtBlock(PixelFormat format, const std::uint8_t* block, std::uint32_t out[16]) {
  if (format == PixelFormat::DXT1) {
    DecodeColorBlock(block, true, out);
    return;
  }
  if (format != PixelFormat::DXT3 && format != PixelFormat::DXT5) {
    std::fill(out, out + 16, 0u);
    return;
  }
  // DXT3 and DXT5 blocks hold 8 bytes of alpha followed by an 8-byte colour block.
  DecodeColorBlock(block + 8, false, out);
  std::uint8_t alpha[16];
  if (format == PixelFormat::DXT3) {
    for (int i = 0; i < 16; ++i) {
      // Two 4-bit alphas per byte, the lower nibble holding the even texel.
      const std::uint8_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
      alpha[i] = std::uint8_t(Expand(nibble, 4));
    }
  } else {
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    // With a0 > a1 six values are interpolated between them: a0 200 and a1 60 give (6 * 200 + 60 +
    // 3) / 7 = 180 first; otherwise four are interpolated and the last two entries are fixed at 0
    // and 255.
    if (a0 > a1) {
      for (int i = 1; i <= 6; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
      for (int i = 1; i <= 4; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
      palette[6] = 0;
      palette[7] = 255;
    }
    std::uint64_t bits = 0;
    // The 48 index bits are assembled little-endian, three per texel, texel 0 lowest.
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) alpha[i] = std::uint8_t(palette[(bits >> (3 * i)) & 7]);
  }
  // Keeps the colour decoded from the colour block and replaces only the alpha byte.
  for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | (std::uint32_t(alpha[i]) << 24);
}

void DecodeDxtLevel(PixelFormat format, const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height,
                    std::uint8_t* out) {
  const std::size_t blockBytes = BytesPerBlock(format);
  // Non-DXT formats have no block size, so nothing is written to `out`.
  if (blockBytes == 0) return;
  // Blocks are row-major, bw per row; a width of 6 needs 2 blocks across, and the second writes
  // only its first two columns.
  const std::uint32_t bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
  std::uint32_t texels[16];
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      DecodeDxtBlock(format, blocks + (std::size_t(by) * bw + bx) * blockBytes, texels);
      for (std::uint32_t ty = 0; ty < 4; ++ty) {
        const std::uint32_t y = by * 4 + ty;
        // Edge blocks are clipped so `out` receives exactly width * height texels of 4 bytes,
        // tightly packed.
        if (y >= height) break;
        for (std::uint32_t tx = 0; tx < 4; ++tx) {
          const std::uint32_t x = bx * 4 + tx;
          if (x >= width) break;
          Store32(out + (std::size_t(y) * width + x) * 4, texels[ty * 4 + tx]);
        }
      }
    }
  }
}

bool ConvertImage(const Image& src, PixelFormat format, Image& out) {
  // The target must be uncompressed because PackLevel writes per-texel layouts only; a compressed
  // source is decoded by UnpackLevel.
  if (!IsUncompressed(format) || !IsConsistent(src)) return false;
  Image result;
  if (!CreateImage(src.width, src.height, format, src.mipLevels, src.faces, result)) return false;
  result.sourceFormat = src.sourceFormat;
  for (std::uint32_t face = 0; face < src.faces; ++face) {
    for (std::uint32_t level = 0; level < src.mipLevels; ++level) {
      // Matching formats copy bytes as they are, so no texel passes through a decode and
      // re-encode.
      if (src.format == format) {
        result.Level(level, face) = src.Level(level, face);
      } else {
        PackLevel(UnpackLevel(src, level, face), format, result.Level(level, face));
      }
    }
  }
  out = std::move(result);
  return true;
}

bool DecompressImage(const Image& src, Image& out) { return ConvertImage(src, PixelFormat::A8R8G8B8, out); }

bool FillImage(Image& image, std::uint32_t argb) {
  if (!IsUncompressed(image.format) || !IsConsistent(image)) return false;
  const std::size_t bpp = BytesPerPixel(image.format);
  std::uint8_t texel[4] = {0, 0, 0, 0};
  // The colour is packed once into a 4-byte buffer and then copied bpp bytes at a time into every
  // level of every face.
  PackArgb(image.format, argb, texel);
  for (auto& level : image.data) {
    for (std::size_t i = 0; i + bpp <= level.size(); i += bpp) std::memcpy(&level[i], texel, bpp);
  }
  return true;
}

bool FillImage(Image& image, ColorF color) { return FillImage(image, ColorToArgb(color)); }

bool GenerateMipChain(Image& image, std::uint32_t levels) {
  if (!IsUncompressed(image.format) || !IsConsistent(image)) return false;
  const std::uint32_t full = CountMipLevels(image.width, image.height);
  // Level count 0 asks for the full chain and larger requests are clamped to it: 8 x 2 gives 8 x
  // 2, 4 x 1, 2 x 1, 1 x 1.
  const std::uint32_t count = levels == 0 ? full : std::min(levels, full);
  Image result;
  if (!CreateImage(image.width, image.height, image.format, count, image.faces, result)) return false;
  result.sourceFormat = image.sourceFormat;
  for (std::uint32_t face = 0; face < image.faces; ++face) {
    // Level 0 is kept byte for byte; any levels the image already had beyond it are replaced.
    result.Level(0, face) = image.Level(0, face);
    std::vector<std::uint32_t> above = UnpackLevel(image, 0, face);
    for (std::uint32_t level = 1; level < count; ++level) {
      std::vector<std::uint32_t> texels = BoxFilter(above, result.LevelWidth(level - 1), result.LevelHeight(level - 1),
                                                    result.LevelWidth(level), result.LevelHeight(level));
      PackLevel(texels, image.format, result.Level(level, face));
      // Filter the next level from this one as stored, quantised to the format.
      above = UnpackLevel(result, level, face);
    }
  }
  image = std::move(result);
  return true;
}

bool CopySurface(const Image& src, std::uint32_t srcLevel, std::uint32_t srcFace, Image& dst, std::uint32_t dstLevel,
                 std::uint32_t dstFace) {
  if (!LevelExists(src, srcLevel, srcFace) || !LevelExists(dst, dstLevel, dstFace)) return false;
  // The source may be compressed since UnpackLevel decodes it, but the destination must be a
  // per-texel layout.
  if (!IsUncompressed(dst.format)) return false;
  const std::uint32_t sw = src.LevelWidth(srcLevel), sh = src.LevelHeight(srcLevel);
  const std::uint32_t dw = dst.LevelWidth(dstLevel), dh = dst.LevelHeight(dstLevel);
  std::vector<std::uint32_t> texels = UnpackLevel(src, srcLevel, srcFace);
  // Surfaces of different sizes are resampled bilinearly; equal sizes copy texels directly,
  // converting only the format.
  if (sw != dw || sh != dh) texels = LinearFilter(texels, sw, sh, dw, dh);
  // Overwrites the whole destination level and leaves every other level and face untouched.
  PackLevel(texels, dst.format, dst.Level(dstLevel, dstFace));
  return true;
}

bool ApplyColorKey(Image& image, std::uint32_t key) {
  Image keyed;
  // Conversion first makes formats without alpha read as 0xFF, so a key must carry alpha 0xFF to
  // match their opaque texels; on failure the image is left as it was.
  if (!ConvertImage(image, PixelFormat::A8R8G8B8, keyed)) return false;
  for (auto& level : keyed.data) {
    for (std::size_t i = 0; i + 4 <= level.size(); i += 4) {
      // The whole 32-bit value is compared, alpha included, and matching texels become 0x00000000.
      if (Load32(&level[i]) == key) Store32(&level[i], 0);
    }
  }
  image = std::move(keyed);
  return true;
}

} // namespace render
