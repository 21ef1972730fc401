#pragma once
// Texel work on device textures, done on the CPU through Lock and Unlock:
// decoding and encoding every texture format to 32-bit ARGB, filling, box
// filtering of mip chains, surface copies with format conversion, and the
// screenshot file. Also the texel storage the device backends keep for each
// texture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/device.h"

namespace render {

// Number of levels of a full mip chain down to 1 x 1.
std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height);
// Bytes from one row (or row of blocks) to the next.
std::size_t LevelPitch(PixelFormat format, std::uint32_t width);
bool IsTextureFormat(PixelFormat format);

// Decodes a width x height level in `format` into ARGB pixels (rows from the
// top). Returns false for formats it does not know.
bool DecodeTexels(PixelFormat format, std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                  std::size_t pitch, std::uint32_t* argb);
// Encodes ARGB pixels into `format`.
bool EncodeTexels(PixelFormat format, std::uint32_t width, std::uint32_t height, const std::uint32_t* argb,
                  std::uint8_t* data, std::size_t pitch);

// Every texel of every level (and face) set to one colour.
bool FillTexture(Texture& texture, std::uint32_t argb);
// Rebuilds levels 1.. of every face from level 0 with a 2 x 2 box filter.
bool FilterTexture(Texture& texture);
// Copies one level of one face into another, converting the format and
// scaling with a bilinear filter when the sizes differ.
bool CopySurface(Texture& destination, std::uint32_t destinationLevel, CubeFace destinationFace, Texture& source,
                 std::uint32_t sourceLevel, CubeFace sourceFace);
// A new texture of the same size in another format with a full mip chain:
// level 0 copied, the chain box-filtered. nullptr when it cannot be made.
std::unique_ptr<Texture> ConvertTexture(Device& device, Texture& source, PixelFormat format);
// Level 0 of a face as ARGB pixels.
bool ReadTexture(Texture& texture, PixelImage& out, CubeFace face = CubeFace::PositiveX, std::uint32_t level = 0);

// A 32-bit BMP file (bottom-up rows, as BMP readers expect).
std::vector<std::uint8_t> EncodeBmp(const PixelImage& image);
bool SaveBmp(const std::string& path, const PixelImage& image);
// Captures the front buffer and saves it as a BMP file.
bool SaveScreenshot(Device& device, const std::string& path);

// Texel storage of one texture: every level of every face in the texture's
// format. The backends keep one per texture.
class TexelStore {
public:
  TexelStore() = default;
  explicit TexelStore(const TextureDesc& desc);
  bool Empty() const { return levels_.empty(); }
  std::uint8_t* Level(std::uint32_t face, std::uint32_t level);
  std::size_t LevelBytes(std::uint32_t face, std::uint32_t level) const;
  void Release() {
    levels_.clear();
    levels_.shrink_to_fit();
  }

private:
  TextureDesc desc_;
  std::vector<std::vector<std::uint8_t>> levels_; // face-major
};

} // namespace render
