#pragma once
// Texel formats of textures and images. The numeric values are Direct3D's, so
// values stored by older data keep their meaning.

#include <cstddef>
#include <cstdint>

namespace render {

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
         (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

enum class PixelFormat : std::uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  A8 = 28,
  X4R4G4B4 = 30,
  // Byte order R, G, B, A in memory. Image files in these layouts are turned
  // into A8R8G8B8 / X8R8G8B8 when loaded; the codes survive as an image's
  // source format.
  A8B8G8R8 = 32,
  X8B8G8R8 = 33,
  DXT1 = FourCC('D', 'X', 'T', '1'),
  DXT3 = FourCC('D', 'X', 'T', '3'),
  DXT5 = FourCC('D', 'X', 'T', '5'),
};

constexpr bool IsCompressed(PixelFormat f) {
  return f == PixelFormat::DXT1 || f == PixelFormat::DXT3 || f == PixelFormat::DXT5;
}

// Bytes per texel of an uncompressed format (0 for compressed or unknown).
constexpr std::size_t BytesPerPixel(PixelFormat f) {
  switch (f) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8B8G8R8:
    case PixelFormat::X8B8G8R8:
      return 4;
    case PixelFormat::R8G8B8:
      return 3;
    case PixelFormat::R5G6B5:
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4:
    case PixelFormat::X4R4G4B4:
      return 2;
    case PixelFormat::A8:
      return 1;
    default:
      return 0;
  }
}

// Bytes of one 4 x 4 block of a compressed format (0 otherwise).
constexpr std::size_t BytesPerBlock(PixelFormat f) {
  return f == PixelFormat::DXT1 ? 8 : (f == PixelFormat::DXT3 || f == PixelFormat::DXT5) ? 16 : 0;
}

// Bytes of one mip level of the given size.
constexpr std::size_t LevelSize(PixelFormat f, std::uint32_t width, std::uint32_t height) {
  if (IsCompressed(f)) {
    std::size_t bw = (width + 3) / 4 ? (width + 3) / 4 : 1;
    std::size_t bh = (height + 3) / 4 ? (height + 3) / 4 : 1;
    return bw * bh * BytesPerBlock(f);
  }
  return std::size_t(width) * height * BytesPerPixel(f);
}

// True for the formats whose texels carry an alpha value. DXT1 is not
// counted: its one-bit transparency is not a channel of its own.
constexpr bool HasAlphaChannel(PixelFormat f) {
  return f == PixelFormat::A8R8G8B8 || f == PixelFormat::A1R5G5B5 || f == PixelFormat::A4R4G4B4 ||
         f == PixelFormat::A8 || f == PixelFormat::A8B8G8R8 || f == PixelFormat::DXT3 || f == PixelFormat::DXT5;
}

// True for the formats this code can read and write texel by texel.
constexpr bool IsUncompressed(PixelFormat f) { return BytesPerPixel(f) != 0; }

// Short upper-case name of a format ("A8R8G8B8", "DXT1", ...), "UNKNOWN" for
// anything else.
constexpr const char* PixelFormatName(PixelFormat f) {
  switch (f) {
    case PixelFormat::R8G8B8:
      return "R8G8B8";
    case PixelFormat::A8R8G8B8:
      return "A8R8G8B8";
    case PixelFormat::X8R8G8B8:
      return "X8R8G8B8";
    case PixelFormat::R5G6B5:
      return "R5G6B5";
    case PixelFormat::X1R5G5B5:
      return "X1R5G5B5";
    case PixelFormat::A1R5G5B5:
      return "A1R5G5B5";
    case PixelFormat::A4R4G4B4:
      return "A4R4G4B4";
    case PixelFormat::A8:
      return "A8";
    case PixelFormat::X4R4G4B4:
      return "X4R4G4B4";
    case PixelFormat::A8B8G8R8:
      return "A8B8G8R8";
    case PixelFormat::X8B8G8R8:
      return "X8B8G8R8";
    case PixelFormat::DXT1:
      return "DXT1";
    case PixelFormat::DXT3:
      return "DXT3";
    case PixelFormat::DXT5:
      return "DXT5";
    default:
      return "UNKNOWN";
  }
}

} // namespace render
