#pragma once
// Image files made in code for the image tests: DDS files with every header
// field under the test's control, small BMP and TGA files written by hand,
// and helpers to build and read A8R8G8B8 texels.

#include "formats/binary_io.h"
#include "render/image.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

// A DDS file: header fields default to a valid 2D texture, the payload is
// appended as given.
struct DdsSpec {
  std::uint32_t headerSize = 124;
  std::uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
  std::uint32_t width = 4, height = 4, depth = 0, mipCount = 0;
  std::uint32_t pfSize = 32, pfFlags = 0x40, fourCC = 0, bitCount = 32;
  std::uint32_t rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF, aMask = 0;
  std::uint32_t caps = 0x1000, caps2 = 0;
  std::vector<std::uint8_t> payload;

  DdsSpec& Argb32() {
    pfFlags = 0x40 | 0x1;
    bitCount = 32;
    rMask = 0xFF0000;
    gMask = 0xFF00;
    bMask = 0xFF;
    aMask = 0xFF000000;
    return *this;
  }
  DdsSpec& Masks(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    pfFlags = 0x40 | (a ? 0x1 : 0);
    bitCount = bits;
    rMask = r;
    gMask = g;
    bMask = b;
    aMask = a;
    return *this;
  }
  DdsSpec& Compressed(char d, char x, char t, char n) {
    pfFlags = 0x4;
    fourCC = std::uint32_t(std::uint8_t(d)) | (std::uint32_t(std::uint8_t(x)) << 8) |
             (std::uint32_t(std::uint8_t(t)) << 16) | (std::uint32_t(std::uint8_t(n)) << 24);
    bitCount = rMask = gMask = bMask = aMask = 0;
    return *this;
  }
  DdsSpec& Cube() {
    caps2 = 0x200 | 0xFC00;
    caps |= 0x8;
    return *this;
  }

  std::vector<std::uint8_t> Bytes() const {
    formats::ByteWriter w;
    w.U32(0x20534444);
    w.U32(headerSize);
    w.U32(flags);
    w.U32(height);
    w.U32(width);
    w.U32(0);
    w.U32(depth);
    w.U32(mipCount);
    for (int i = 0; i < 11; ++i) w.U32(0);
    w.U32(pfSize);
    w.U32(pfFlags);
    w.U32(fourCC);
    w.U32(bitCount);
    w.U32(rMask);
    w.U32(gMask);
    w.U32(bMask);
    w.U32(aMask);
    w.U32(caps);
    w.U32(caps2);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.Bytes(payload.data(), payload.size());
    return w.Data();
  }
};

// Appends `count` little-endian 32-bit texels starting at `first`, each one
// more than the last in every byte (so every texel and level differs).
inline void AppendArgbRamp(std::vector<std::uint8_t>& out, std::size_t count, std::uint32_t first) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = first + std::uint32_t(i) * 0x01010101u;
    for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(v >> (8 * b)));
  }
}

// Texel (x, y) of level 0 face 0 of an A8R8G8B8 / X8R8G8B8 image.
inline std::uint32_t TexelAt(const render::Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t level = 0,
                             std::uint32_t face = 0) {
  const std::uint8_t* p = &image.Level(level, face)[(std::size_t(y) * image.LevelWidth(level) + x) * 4];
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// A 32-bit image of the given texels (0xAARRGGBB, row by row).
inline render::Image ArgbImage(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& texels,
                               render::PixelFormat format = render::PixelFormat::A8R8G8B8) {
  render::Image image;
  render::CreateImage(width, height, format, 1, 1, image);
  for (std::size_t i = 0; i < texels.size() && i * 4 < image.Level(0).size(); ++i)
    for (int b = 0; b < 4; ++b) image.Level(0)[i * 4 + std::size_t(b)] = std::uint8_t(texels[i] >> (8 * b));
  return image;
}

// An uncompressed 24-bit BMP (BITMAPINFOHEADER, bottom-up rows padded to 4
// bytes) of 0x00RRGGBB texels given top row first.
inline std::vector<std::uint8_t> Bmp24(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint32_t>& texels) {
  const std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
  formats::ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(54 + rowBytes * height);
  w.U32(0);
  w.U32(54);
  w.U32(40);
  w.I32(std::int32_t(width));
  w.I32(std::int32_t(height));
  w.U16(1);
  w.U16(24);
  w.U32(0);
  w.U32(rowBytes * height);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  for (std::uint32_t row = height; row-- > 0;) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t c = texels[row * width + x];
      w.U8(std::uint8_t(c));
      w.U8(std::uint8_t(c >> 8));
      w.U8(std::uint8_t(c >> 16));
    }
    for (std::uint32_t pad = width * 3; pad < rowBytes; ++pad) w.U8(0);
  }
  return w.Data();
}

// An uncompressed true-colour TGA (type 2), 24 or 32 bits, top-left origin,
// of 0xAARRGGBB texels.
inline std::vector<std::uint8_t> Tga(std::uint32_t width, std::uint32_t height, int bits,
                                     const std::vector<std::uint32_t>& texels) {
  formats::ByteWriter w;
  w.U8(0); // id length
  w.U8(0); // no colour map
  w.U8(2); // uncompressed true colour
  w.U16(0);
  w.U16(0);
  w.U8(0);
  w.U16(0);
  w.U16(0);
  w.U16(std::uint16_t(width));
  w.U16(std::uint16_t(height));
  w.U8(std::uint8_t(bits));
  w.U8(std::uint8_t(0x20 | (bits == 32 ? 8 : 0))); // top-left origin, alpha bits
  for (std::uint32_t c : texels) {
    w.U8(std::uint8_t(c));
    w.U8(std::uint8_t(c >> 8));
    w.U8(std::uint8_t(c >> 16));
    if (bits == 32) w.U8(std::uint8_t(c >> 24));
  }
  return w.Data();
}

// A BMP of any header size and bit count: the header fields and texel rows
// (bottom-up unless `height` is negative, each padded to four bytes by the
// caller) are given as they are stored; `extra` lies between the info header
// and the texels (palette or bit-field masks).
inline std::vector<std::uint8_t> RawBmp(std::uint32_t headerSize, std::int32_t width, std::int32_t height,
                                        std::uint16_t bits, std::uint32_t compression,
                                        const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& rows,
                                        std::uint32_t alphaMask = 0) {
  formats::ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(std::uint32_t(14 + headerSize + extra.size() + rows.size()));
  w.U32(0);
  w.U32(std::uint32_t(14 + headerSize + extra.size()));
  w.U32(headerSize);
  w.I32(width);
  w.I32(height);
  w.U16(1);
  w.U16(bits);
  w.U32(compression);
  for (std::uint32_t i = 20; i < 40; i += 4) w.U32(0);
  if (headerSize >= 56) {
    w.U32(0xFF0000);
    w.U32(0xFF00);
    w.U32(0xFF);
    w.U32(alphaMask);
    for (std::uint32_t i = 56; i < headerSize; ++i) w.U8(0);
  }
  w.Bytes(extra.data(), extra.size());
  w.Bytes(rows.data(), rows.size());
  return w.Data();
}

// A TGA from its header fields and the bytes after the 18-byte header
// (colour map, then texel data) as stored.
inline std::vector<std::uint8_t> RawTga(std::uint8_t mapType, std::uint8_t imageType, std::uint16_t mapLength,
                                        std::uint8_t mapBits, std::uint16_t width, std::uint16_t height,
                                        std::uint8_t bits, std::uint8_t descriptor,
                                        const std::vector<std::uint8_t>& body) {
  formats::ByteWriter w;
  w.U8(0);
  w.U8(mapType);
  w.U8(imageType);
  w.U16(0);
  w.U16(mapLength);
  w.U8(mapBits);
  w.U16(0);
  w.U16(0);
  w.U16(width);
  w.U16(height);
  w.U8(bits);
  w.U8(descriptor);
  w.Bytes(body.data(), body.size());
  return w.Data();
}

// A PNG with the given IHDR fields, filtered scanlines (each starting with
// its filter byte) stored uncompressed, and optional extra chunks (type and
// data) between IHDR and IDAT.
inline std::vector<std::uint8_t> RawPng(
    std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
    const std::vector<std::uint8_t>& scanlines,
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks = {}) {
  auto crc = [](const std::vector<std::uint8_t>& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  auto be32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
  };
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto chunk = [&](const std::string& type, const std::vector<std::uint8_t>& data) {
    be32(png, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    be32(png, crc(body));
  };
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, width);
  be32(ihdr, height);
  ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
  chunk("IHDR", ihdr);
  for (const auto& [type, data] : chunks) chunk(type, data);
  // zlib stream of one stored block, then its Adler-32.
  std::vector<std::uint8_t> z = {0x78,
                                 0x01,
                                 0x01,
                                 std::uint8_t(scanlines.size()),
                                 std::uint8_t(scanlines.size() >> 8),
                                 std::uint8_t(~scanlines.size()),
                                 std::uint8_t(~scanlines.size() >> 8)};
  z.insert(z.end(), scanlines.begin(), scanlines.end());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : scanlines) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return png;
}

} // namespace test
