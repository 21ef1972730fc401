/*
 * Converts device texture levels to and from 32-bit ARGB on the CPU, and builds on that. A level
 * is read by locking it and decoding with DecodeTexels. It is then changed as an ARGB vector and
 * written back by encoding with EncodeTexels while locked. FilterTexture walks each face's chain
 * downward, box-filtering one level into the next; CopySurface resamples bilinearly when sizes
 * differ; ConvertTexture combines both to build a texture in another format. DXT blocks are
 * encoded with stb_dxt after repacking each block to RGBA, and BMP encoding and the per-texture
 * TexelStore buffers sit alongside.
 */
#include "render/texel.h"

#include <algorithm>
#include <cstring>

#include "formats/binary_io.h"
#include "render/image_ops.h"

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_dxt.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#else
#pragma GCC diagnostic pop
#endif

namespace render {
namespace {

// Scales an 8-bit value to 0..maxValue, rounding to nearest: for maxValue 15, 255 gives (3825 +
// 127) / 255 = 15 and 128 gives (1920 + 127) / 255 = 8.
std::uint32_t Reduce(std::uint32_t v, std::uint32_t maxValue) { return (v * maxValue + 127) / 255; }

// Little-endian loads and stores through byte pointers, so they behave the same whatever the host
// byte order or the pointer's alignment.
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

// Packs 16 ARGB texels, row-major over a 4 x 4 block, into one compressed block at `block`. DXT5
// goes to stb_dxt with its alpha. DXT3 writes 8 bytes of 4-bit alpha and then the colour block.
// DXT1 gets only the colour block, then forced into four-colour mode.
void EncodeBlock(PixelFormat format, const std::uint32_t in[16], std::uint8_t* block) {
  unsigned char rgba[64];
  for (int i = 0; i < 16; ++i) {
    // Reorders each ARGB word into the R, G, B, A byte order that stb_compress_dxt_block reads.
    rgba[4 * i + 0] = std::uint8_t(in[i] >> 16);
    rgba[4 * i + 1] = std::uint8_t(in[i] >> 8);
    rgba[4 * i + 2] = std::uint8_t(in[i]);
    rgba[4 * i + 3] = std::uint8_t(in[i] >> 24);
  }
  if (format == PixelFormat::DXT5) {
    stb_compress_dxt_block(block, rgba, 1, STB_DXT_NORMAL);
    return;
  }
  std::uint8_t* colour = block;
  if (format == PixelFormat::DXT3) {
    for (int i = 0; i < 8; ++i) {
      // Two texels per byte, the even one in the low nibble; an alpha of 200 becomes (3000 + 127)
      // / 255 = 12.
      std::uint32_t lo = Reduce(rgba[4 * (2 * i) + 3], 15), hi = Reduce(rgba[4 * (2 * i + 1) + 3], 15);
      block[i] = std::uint8_t(lo | (hi << 4));
    }
    colour = block + 8;
  }
  // Alpha flag 0 writes only the 8-byte colour block at `colour`, which for DXT3 follows the alpha
  // bytes.
  stb_compress_dxt_block(colour, rgba, 0, STB_DXT_NORMAL);
  if (format == PixelFormat::DXT1) {
    // Keep the four-colour mode so no texel turns transparent by accident.
    std::uint16_t c0 = Load16(colour), c1 = Load16(colour + 2);
    // In DXT1, c0 <= c1 selects three-colour mode, where index 3 is transparent. Swapping the
    // endpoints restores c0 > c1. XOR with 0x55555555 flips the low bit of each 2-bit index
    // (0<->1, 2<->3), so every texel keeps the same colour, because the two interpolated colours
    // swap along with the endpoints.
    if (c0 < c1) {
      Store16(colour, c1);
      Store16(colour + 2, c0);
      std::uint32_t bits = Load32(colour + 4);
      Store32(colour + 4, bits ^ 0x55555555u);
    } else if (c0 == c1) {
      Store32(colour + 4, 0);
    }
  }
}

// Averages 2 x 2 blocks of `source` (clamped at odd edges) into `out`.
void BoxFilter(const std::vector<std::uint32_t>& source, std::uint32_t sw, std::uint32_t sh,
               std::vector<std::uint32_t>& out, std::uint32_t dw, std::uint32_t dh) {
  out.assign(std::size_t(dw) * dh, 0);
  for (std::uint32_t y = 0; y < dh; ++y) {
    // Clamping matters when a side is 1: with sh 1, y0 and y1 are both row 0, so the only row is
    // averaged with itself.
    std::uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
    for (std::uint32_t x = 0; x < dw; ++x) {
      std::uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
      std::uint32_t texels[4] = {source[std::size_t(y0) * sw + x0], source[std::size_t(y0) * sw + x1],
                                 source[std::size_t(y1) * sw + x0], source[std::size_t(y1) * sw + x1]};
      std::uint32_t result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // Starting at 2 rounds the divide by 4 to nearest: channel values 10, 10, 11, 11 give (2 +
        // 42) / 4 = 11. All four bytes, alpha included, are averaged this way.
        std::uint32_t sum = 2;
        for (std::uint32_t t : texels) sum += (t >> shift) & 255;
        result |= (sum / 4) << shift;
      }
      out[std::size_t(y) * dw + x] = result;
    }
  }
}

// Bilinear resampling with pixel centres mapped onto each other.
void Resample(const std::vector<std::uint32_t>& source, std::uint32_t sw, std::uint32_t sh,
              std::vector<std::uint32_t>& out, std::uint32_t dw, std::uint32_t dh) {
  out.assign(std::size_t(dw) * dh, 0);
  for (std::uint32_t y = 0; y < dh; ++y) {
    // Maps the destination pixel centre into source coordinates: shrinking 4 to 2 puts destination
    // 0 at 0.5 * 4 / 2 - 0.5 = 0.5, halfway between source texels 0 and 1. The clamp keeps edge
    // pixels inside the source.
    float fy = std::clamp((y + 0.5f) * float(sh) / float(dh) - 0.5f, 0.0f, float(sh - 1));
    // y1 is clamped so the last row interpolates with itself instead of reading past the source.
    std::uint32_t y0 = std::uint32_t(fy), y1 = std::min(y0 + 1, sh - 1);
    float ty = fy - float(y0);
    for (std::uint32_t x = 0; x < dw; ++x) {
      float fx = std::clamp((x + 0.5f) * float(sw) / float(dw) - 0.5f, 0.0f, float(sw - 1));
      std::uint32_t x0 = std::uint32_t(fx), x1 = std::min(x0 + 1, sw - 1);
      float tx = fx - float(x0);
      std::uint32_t t00 = source[std::size_t(y0) * sw + x0], t01 = source[std::size_t(y0) * sw + x1];
      std::uint32_t t10 = source[std::size_t(y1) * sw + x0], t11 = source[std::size_t(y1) * sw + x1];
      std::uint32_t result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        float top = float((t00 >> shift) & 255) * (1 - tx) + float((t01 >> shift) & 255) * tx;
        float bottom = float((t10 >> shift) & 255) * (1 - tx) + float((t11 >> shift) & 255) * tx;
        // Adding 0.5 before the truncating conversion rounds to nearest; the clamp keeps that
        // rounding from exceeding 255.
        std::uint32_t v = std::uint32_t(std::clamp(top * (1 - ty) + bottom * ty + 0.5f, 0.0f, 255.0f));
        result |= v << shift;
      }
      out[std::size_t(y) * dw + x] = result;
    }
  }
}

// Decodes one level of one face into `out`, resized to width x height; the level is unlocked
// whether or not decoding succeeds.
bool ReadLevel(Texture& texture, std::uint32_t level, CubeFace face, std::vector<std::uint32_t>& out) {
  LockedRect rect;
  if (!texture.Lock(level, rect, face, true)) return false;
  std::uint32_t w = texture.Width(level), h = texture.Height(level);
  out.resize(std::size_t(w) * h);
  bool ok = DecodeTexels(texture.Format(), w, h, rect.bits, rect.pitch, out.data());
  texture.Unlock(level, face);
  return ok;
}

// `in` must hold Width(level) x Height(level) texels; they are encoded straight into the locked
// memory using the lock's pitch.
bool WriteLevel(Texture& texture, std::uint32_t level, CubeFace face, const std::vector<std::uint32_t>& in) {
  LockedRect rect;
  if (!texture.Lock(level, rect, face)) return false;
  bool ok =
      EncodeTexels(texture.Format(), texture.Width(level), texture.Height(level), in.data(), rect.bits, rect.pitch);
  texture.Unlock(level, face);
  return ok;
}

} // namespace

// Counts halvings of the larger side: 256 x 64 goes 256, 128, ..., 1 for nine levels; other sizes
// round down, so 5 goes 5, 2, 1 for three.
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height) {
  std::uint32_t size = std::max(width, height), count = 1;
  while (size > 1) size >>= 1, ++count;
  return count;
}

std::size_t LevelPitch(PixelFormat format, std::uint32_t width) {
  // Compressed rows are rows of 4 x 4 blocks, at least one: width 6 gives 2 blocks times
  // BytesPerBlock, width 1 gives 1 block.
  if (IsCompressed(format)) return std::size_t(std::max<std::uint32_t>(1, (width + 3) / 4)) * BytesPerBlock(format);
  return std::size_t(width) * BytesPerPixel(format);
}

bool IsTextureFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::X8R8G8B8:
    case PixelFormat::R8G8B8:
    case PixelFormat::R5G6B5:
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4:
    case PixelFormat::A8:
    case PixelFormat::DXT1:
    case PixelFormat::DXT3:
    case PixelFormat::DXT5:
      return true;
    default:
      return false;
  }
}

bool DecodeTexels(PixelFormat format, std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                  std::size_t pitch, std::uint32_t* argb) {
  if (!IsTextureFormat(format)) return false;
  if (IsCompressed(format)) {
    std::size_t blockBytes = BytesPerBlock(format);
    std::uint32_t texels[16];
    // Blocks cover the level rounded up to a multiple of 4, with `pitch` stepping one block row.
    // Texels of edge blocks that fall outside the level are dropped, so a 2 x 2 level still
    // decodes one whole block.
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
      for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
        DecodeDxtBlock(format, data + by * pitch + bx * blockBytes, texels);
        for (std::uint32_t i = 0; i < 16; ++i) {
          std::uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
          if (x < width && y < height) argb[std::size_t(y) * width + x] = texels[i];
        }
      }
    }
    return true;
  }
  std::size_t bpp = BytesPerPixel(format);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = data + y * pitch;
    for (std::uint32_t x = 0; x < width; ++x) argb[std::size_t(y) * width + x] = UnpackArgb(format, row + x * bpp);
  }
  return true;
}

bool EncodeTexels(PixelFormat format, std::uint32_t width, std::uint32_t height, const std::uint32_t* argb,
                  std::uint8_t* data, std::size_t pitch) {
  if (!IsTextureFormat(format)) return false;
  if (IsCompressed(format)) {
    std::size_t blockBytes = BytesPerBlock(format);
    std::uint32_t texels[16];
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
      for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
        for (std::uint32_t i = 0; i < 16; ++i) {
          // Edge blocks are padded by repeating the last column and row, so a 2 x 2 level fills
          // its block's other 12 texels with copies rather than reading past `argb`.
          std::uint32_t x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
          texels[i] = argb[std::size_t(y) * width + x];
        }
        EncodeBlock(format, texels, data + by * pitch + bx * blockBytes);
      }
    }
    return true;
  }
  std::size_t bpp = BytesPerPixel(format);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = data + y * pitch;
    for (std::uint32_t x = 0; x < width; ++x) PackArgb(format, argb[std::size_t(y) * width + x], row + x * bpp);
  }
  return true;
}

bool FillTexture(Texture& texture, std::uint32_t argb) {
  std::vector<std::uint32_t> pixels;
  // Each level is written by encoding a vector of the one colour, so compressed formats go through
  // EncodeBlock too. It stops at the first level that cannot be locked or encoded.
  for (std::uint32_t face = 0; face < texture.Desc().faces; ++face) {
    for (std::uint32_t level = 0; level < texture.Levels(); ++level) {
      pixels.assign(std::size_t(texture.Width(level)) * texture.Height(level), argb);
      if (!WriteLevel(texture, level, CubeFace(face), pixels)) return false;
    }
  }
  return true;
}

bool FilterTexture(Texture& texture) {
  std::vector<std::uint32_t> source, filtered;
  for (std::uint32_t face = 0; face < texture.Desc().faces; ++face) {
    // Only level 0 is read from the texture. Each later level is filtered from the ARGB level
    // computed just before it (`source` swapped with `filtered`), not re-read, so loss from
    // encoding to a compressed format does not build up down the chain.
    if (!ReadLevel(texture, 0, CubeFace(face), source)) return false;
    for (std::uint32_t level = 1; level < texture.Levels(); ++level) {
      BoxFilter(source, texture.Width(level - 1), texture.Height(level - 1), filtered, texture.Width(level),
                texture.Height(level));
      if (!WriteLevel(texture, level, CubeFace(face), filtered)) return false;
      source.swap(filtered);
    }
  }
  return true;
}

bool CopySurface(Texture& destination, std::uint32_t destinationLevel, CubeFace destinationFace, Texture& source,
                 std::uint32_t sourceLevel, CubeFace sourceFace) {
  std::vector<std::uint32_t> pixels, scaled;
  if (!ReadLevel(source, sourceLevel, sourceFace, pixels)) return false;
  std::uint32_t sw = source.Width(sourceLevel), sh = source.Height(sourceLevel);
  std::uint32_t dw = destination.Width(destinationLevel), dh = destination.Height(destinationLevel);
  // Format conversion needs no separate step: the source is decoded from its own format and
  // WriteLevel re-encodes it in the destination's.
  if (sw != dw || sh != dh) {
    Resample(pixels, sw, sh, scaled, dw, dh);
    pixels.swap(scaled);
  }
  return WriteLevel(destination, destinationLevel, destinationFace, pixels);
}

std::unique_ptr<Texture> ConvertTexture(Device& device, Texture& source, PixelFormat format) {
  // The new texture is requested with 0 levels and, for a cube, from the width alone. Only level 0
  // of each face is copied; FilterTexture then builds the other levels from it.
  std::unique_ptr<Texture> result = source.IsCube() ? device.CreateCubeTexture(source.Width(), 0, format)
                                                    : device.CreateTexture(source.Width(), source.Height(), 0, format);
  if (!result) return nullptr;
  for (std::uint32_t face = 0; face < source.Desc().faces; ++face) {
    if (!CopySurface(*result, 0, CubeFace(face), source, 0, CubeFace(face))) return nullptr;
  }
  if (!FilterTexture(*result)) return nullptr;
  return result;
}

bool ReadTexture(Texture& texture, PixelImage& out, CubeFace face, std::uint32_t level) {
  // Levels past Levels() are refused before anything is locked.
  if (level >= texture.Levels()) return false;
  out.width = texture.Width(level);
  out.height = texture.Height(level);
  return ReadLevel(texture, level, face, out.pixels);
}

std::vector<std::uint8_t> EncodeBmp(const PixelImage& image) {
  formats::ByteWriter out;
  // A 14-byte file header and a 40-byte info header come first, then 4 bytes per pixel: a 2 x 2
  // image has 16 pixel bytes and a file size of 70.
  std::uint32_t imageBytes = image.width * image.height * 4;
  out.U8('B');
  out.U8('M');
  out.U32(14 + 40 + imageBytes);
  out.U32(0);
  out.U32(14 + 40);
  out.U32(40);
  out.I32(std::int32_t(image.width));
  out.I32(std::int32_t(image.height)); // positive: bottom-up rows
  out.U16(1);
  out.U16(32);
  out.U32(0); // no compression
  out.U32(imageBytes);
  // 2835 pixels per metre, about 72 DPI, on both axes.
  out.U32(2835);
  out.U32(2835);
  out.U32(0);
  out.U32(0);
  // A positive height means bottom-up rows, so rows are written from last to first; `y-- > 0` runs
  // y from height - 1 down to 0 without unsigned wrap-around.
  for (std::uint32_t y = image.height; y-- > 0;) {
    for (std::uint32_t x = 0; x < image.width; ++x) out.U32(image.At(x, y));
  }
  return std::move(out.Data());
}

bool SaveBmp(const std::string& path, const PixelImage& image) {
  // Empty images and pixel vectors whose size is not width x height are refused before any bytes
  // are encoded.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t(image.width) * image.height) {
    return false;
  }
  std::vector<std::uint8_t> bytes = EncodeBmp(image);
  return formats::WriteFileAtomic(path, bytes);
}

bool SaveScreenshot(Device& device, const std::string& path) {
  PixelImage image;
  if (!device.CaptureFrontBuffer(image)) return false;
  return SaveBmp(path, image);
}

// Allocates one zeroed buffer per face and level, face-major at index face * levels + level. Each
// level halves both sides but never below 1: level 5 of 64 x 16 is 2 x 1.
TexelStore::TexelStore(const TextureDesc& desc) : desc_(desc) {
  levels_.resize(std::size_t(desc.faces) * desc.levels);
  for (std::uint32_t face = 0; face < desc.faces; ++face) {
    for (std::uint32_t level = 0; level < desc.levels; ++level) {
      std::uint32_t w = std::max<std::uint32_t>(1, desc.width >> level);
      std::uint32_t h = std::max<std::uint32_t>(1, desc.height >> level);
      levels_[std::size_t(face) * desc.levels + level].assign(LevelSize(desc.format, w, h), 0);
    }
  }
}

std::uint8_t* TexelStore::Level(std::uint32_t face, std::uint32_t level) {
  // An out-of-range face or level, or a released store, gives nullptr instead of indexing past
  // levels_; LevelBytes gives 0 in the same cases.
  if (face >= desc_.faces || level >= desc_.levels || levels_.empty()) return nullptr;
  return levels_[std::size_t(face) * desc_.levels + level].data();
}

std::size_t TexelStore::LevelBytes(std::uint32_t face, std::uint32_t level) const {
  if (face >= desc_.faces || level >= desc_.levels || levels_.empty()) return 0;
  return levels_[std::size_t(face) * desc_.levels + level].size();
}

} // namespace render
