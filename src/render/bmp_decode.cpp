// BMP decoding: uncompressed 1, 4, 8, 16, 24 and 32-bit files and 16/32-bit
// bit-field files, with any of the usual info headers (12, 40, 56, 108 or
// 124 bytes), rows bottom-up or (negative height) top-down. Run-length and
// embedded JPEG/PNG data are not read. The texel data must be whole before
// anything is allocated.
//
// Only a 32-bit file whose header names an alpha mask keeps its alpha (and
// an uncompressed one whose alpha bytes are all zero is opaque after all);
// every other BMP is opaque.

#include "render/image_decode.h"

#include "formats/binary_io.h"

#include <algorithm>
#include <array>
#include <bit>

namespace render {
namespace {

bool Fail(std::string& error, const char* reason) {
  error = std::string("BMP: ") + reason;
  return false;
}

// One channel of a bit-field texel, widened to 8 bits by repeating its
// high bits (a 5-bit 31 becomes 255).
struct Field {
  std::uint32_t mask = 0;
  int shift = 0; // right shift that puts the mask's top bit at bit 7
  int bits = 0;

  explicit Field(std::uint32_t m) : mask(m) {
    if (!m) return;
    shift = 31 - std::countl_zero(m) - 7;
    bits = std::popcount(m);
  }
  std::uint8_t Read(std::uint32_t texel) const {
    static constexpr std::array<unsigned, 9> kMul = {0, 0xFF, 0x55, 0x49, 0x11, 0x21, 0x41, 0x81, 0x01};
    static constexpr std::array<unsigned, 9> kShift = {0, 0, 0, 1, 0, 2, 4, 6, 0};
    std::uint32_t v = texel & mask;
    v = shift < 0 ? v << -shift : v >> shift;
    v >>= 8 - bits;
    return std::uint8_t((v * kMul[std::size_t(bits)]) >> kShift[std::size_t(bits)]);
  }
};

} // namespace

bool DecodeBmp(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
  formats::ByteReader r(bytes);
  if (r.U8() != 'B' || r.U8() != 'M') return Fail(error, "not a BMP file");
  r.Seek(10);
  const std::uint32_t dataOffset = r.U32();
  const std::uint32_t headerSize = r.U32();
  if (headerSize != 12 && headerSize != 40 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    return Fail(error, "unsupported header");
  std::int64_t width = 0, height = 0;
  if (headerSize == 12) {
    width = r.U16();
    height = r.U16();
  } else {
    width = r.I32();
    height = r.I32();
  }
  const std::uint16_t planes = r.U16();
  const std::uint16_t bits = r.U16();
  std::uint32_t compression = 0;
  if (headerSize != 12) compression = r.U32();
  if (r.Failed()) return Fail(error, "file is truncated");
  if (planes != 1) return Fail(error, "bad plane count");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(error, "unsupported bit count");
  if (compression != 0 && compression != 3) return Fail(error, "unsupported compression");
  if (compression == 3 && bits != 16 && bits != 32) return Fail(error, "bit fields need 16 or 32 bits");

  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (!DecodableSize(std::uint64_t(width), std::uint64_t(height)) || width <= 0)
    return Fail(error, ("bad size " + std::to_string(width) + " x " + std::to_string(height)).c_str());

  // Bit-field masks: inside the header from 56 bytes on, else after it.
  std::size_t headerEnd = 14 + std::size_t(headerSize);
  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (headerSize >= 56) {
    r.Seek(14 + 40);
    for (std::uint32_t& m : masks) m = r.U32();
  }
  const std::uint32_t headerAlpha = masks[3];
  if (compression == 3 && headerSize == 40) {
    r.Seek(headerEnd);
    for (int i = 0; i < 3; ++i) masks[i] = r.U32();
    headerEnd += 12;
  }
  if (r.Failed()) return Fail(error, "file is truncated");
  if (compression == 0) {
    if (bits == 16) {
      masks[0] = 0x7C00;
      masks[1] = 0x03E0;
      masks[2] = 0x001F;
    } else {
      masks[0] = 0xFF0000;
      masks[1] = 0xFF00;
      masks[2] = 0xFF;
    }
    masks[3] = 0xFF000000;
  }
  const bool alpha = headerSize >= 56 && bits == 32 && headerAlpha != 0;
  const Field red(masks[0]), green(masks[1]), blue(masks[2]), alphaField(masks[3]);
  if (bits >= 16 && bits != 24) {
    if (!masks[0] || !masks[1] || !masks[2]) return Fail(error, "bad bit-field masks");
    if (red.bits > 8 || green.bits > 8 || blue.bits > 8 || alphaField.bits > 8)
      return Fail(error, "bad bit-field masks");
  }

  // Palette of the 1, 4 and 8-bit files, between the header and the texels;
  // indices past its end read as black.
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  if (bits <= 8) {
    const std::size_t entrySize = headerSize == 12 ? 3 : 4;
    const std::size_t count = dataOffset > headerEnd ? (dataOffset - headerEnd) / entrySize : 0;
    if (count == 0) return Fail(error, "missing palette");
    r.Seek(headerEnd);
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 256); ++i) {
      for (std::uint8_t& c : palette[i]) c = r.U8();
      if (entrySize == 4) r.U8();
    }
    if (r.Failed()) return Fail(error, "file is truncated");
  }

  const std::uint64_t rowBytes = (std::uint64_t(width) * bits + 31) / 32 * 4;
  if (dataOffset < headerEnd || dataOffset > bytes.size() ||
      rowBytes * std::uint64_t(height) > bytes.size() - dataOffset)
    return Fail(error, "file is truncated");

  Image image;
  if (!CreateDecodedImage(std::uint32_t(width), std::uint32_t(height), alpha, image))
    return Fail(error, "cannot create the image");
  std::uint8_t* texels = image.Level(0).data();
  const std::uint32_t w = image.width, h = image.height;
  bool anyAlpha = false;
  for (std::uint32_t row = 0; row < h; ++row) {
    const std::uint8_t* src = bytes.data() + dataOffset + rowBytes * row;
    std::uint8_t* dst = texels + std::size_t(topDown ? row : h - 1 - row) * w * 4;
    for (std::uint32_t x = 0; x < w; ++x, dst += 4) {
      if (bits <= 8) {
        const std::size_t bit = std::size_t(x) * bits;
        const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        dst[0] = palette[index][0];
        dst[1] = palette[index][1];
        dst[2] = palette[index][2];
        dst[3] = 0xFF;
      } else if (bits == 24) {
        dst[0] = src[x * 3 + 0];
        dst[1] = src[x * 3 + 1];
        dst[2] = src[x * 3 + 2];
        dst[3] = 0xFF;
      } else {
        const std::uint32_t v = bits == 16
                                    ? std::uint32_t(src[x * 2]) | (std::uint32_t(src[x * 2 + 1]) << 8)
                                    : std::uint32_t(src[x * 4]) | (std::uint32_t(src[x * 4 + 1]) << 8) |
                                          (std::uint32_t(src[x * 4 + 2]) << 16) | (std::uint32_t(src[x * 4 + 3]) << 24);
        dst[0] = blue.Read(v);
        dst[1] = green.Read(v);
        dst[2] = red.Read(v);
        dst[3] = alpha && masks[3] ? alphaField.Read(v) : 0xFF;
        anyAlpha = anyAlpha || dst[3] != 0;
      }
    }
  }
  // An uncompressed 32-bit file whose alpha bytes are all zero never meant
  // them as alpha.
  if (alpha && compression == 0 && !anyAlpha)
    for (std::size_t i = 3; i < image.Level(0).size(); i += 4) texels[i] = 0xFF;
  out = std::move(image);
  return true;
}

} // namespace render
