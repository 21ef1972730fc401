#pragma once
// Decoded images: what the texture code uploads and what the image tools
// write. An image holds one face (a 2D picture) or six (a cube map: +X, -X,
// +Y, -Y, +Z, -Z), each with the same chain of mip levels; level 0 is
// width x height and every further level halves both sizes (never below 1).
//
// Texels use the in-memory layouts of the PixelFormat codes, rows tightly
// packed, top row first: A8R8G8B8 is a little-endian 32-bit 0xAARRGGBB, so
// its bytes are B, G, R, A. Compressed formats hold rows of 4 x 4 blocks.
//
// `sourceFormat` is the format the file came in (a PNG with an alpha channel
// is A8R8G8B8, an RGB one X8R8G8B8, a 24-bit DDS R8G8B8, ...): the rules that
// decide whether a texture has alpha look at it, not at the stored format.

#include "render/pixel_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Largest width or height of any image this code loads or creates.
constexpr std::uint32_t kMaxImageSize = 16384;
// Largest number of texels an image decoded from a compressed file format
// (PNG, JPEG, BMP, TGA) may have, so a few bytes cannot ask for gigabytes.
constexpr std::uint64_t kMaxDecodedTexels = std::uint64_t{8192} * 8192;

// Number of levels in a full mip chain down to 1 x 1.
std::uint32_t CountMipLevels(std::uint32_t width, std::uint32_t height);
// Size of mip level `level` of a level-0 size (never below 1).
inline std::uint32_t MipSize(std::uint32_t size, std::uint32_t level) {
  const std::uint32_t s = level < 32 ? size >> level : 0;
  return s ? s : 1;
}

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelFormat format = PixelFormat::Unknown;
  PixelFormat sourceFormat = PixelFormat::Unknown;
  std::uint32_t mipLevels = 0;
  std::uint32_t faces = 0; // 1, or 6 for a cube map
  // Texel data of every level of every face: data[face * mipLevels + level].
  std::vector<std::vector<std::uint8_t>> data;

  bool Empty() const { return data.empty(); }
  bool IsCube() const { return faces == 6; }
  std::uint32_t LevelWidth(std::uint32_t level) const { return MipSize(width, level); }
  std::uint32_t LevelHeight(std::uint32_t level) const { return MipSize(height, level); }
  std::vector<std::uint8_t>& Level(std::uint32_t level, std::uint32_t face = 0) {
    return data[std::size_t(face) * mipLevels + level];
  }
  const std::vector<std::uint8_t>& Level(std::uint32_t level, std::uint32_t face = 0) const {
    return data[std::size_t(face) * mipLevels + level];
  }
  // Bytes of one row of texels (or of 4 x 4 blocks) at a level.
  std::size_t RowPitch(std::uint32_t level) const;
};

// A zero-filled image with every level and face allocated. Fails (returns
// false, `out` untouched) for sizes of 0 or above kMaxImageSize, formats
// other than the uncompressed and DXT ones, faces other than 1 and 6, a cube
// that is not square, or more levels than a full chain has. mipLevels 0 asks
// for the full chain.
bool CreateImage(std::uint32_t width, std::uint32_t height, PixelFormat format, std::uint32_t mipLevels,
                 std::uint32_t faces, Image& out);

// True when the image's sizes, level count and data lengths agree.
bool IsConsistent(const Image& image);

// Loads an image file through the game's case-insensitive file layer and
// decodes it by its content: DDS (2D or cube, with its mip chain), otherwise
// PNG, JPEG, BMP or TGA (one level). On failure returns false, leaves `out`
// empty and, when `error` is given, describes the problem.
//
// With a colour key, texels whose 0xAARRGGBB value equals the key (formats
// without alpha read as alpha 0xFF) become transparent black (0x00000000),
// and the image is stored as A8R8G8B8.
bool LoadImageFile(std::string_view name, Image& out, std::string* error, std::optional<std::uint32_t> colorKey = {});
bool LoadImageMemory(std::span<const std::uint8_t> bytes, Image& out, std::string* error,
                     std::optional<std::uint32_t> colorKey = {});

} // namespace render
