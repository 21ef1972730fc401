/*
 * Encodes level 0 of face 0 of an image as BMP or PNG bytes, and picks an encoder by file
 * extension to save BMP, PNG or DDS files. Both encoders first go through TopLevelArgb. It copies
 * the surface into a one-level A8R8G8B8 image with CopySurface, so the encoders see 0xAARRGGBB
 * texels whatever the source format. Each encoder then lays the channels out for its own file
 * format. PNG bytes come from stb_image_write through a callback that appends to a vector, so no
 * stdio file is involved.
 */
#include "render/image_write.h"

#include "base/path.h"
#include "formats/binary_io.h"
#include "platform/file_system.h"
#include "render/dds.h"
#include "render/image_ops.h"

#include <algorithm>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
// The library is third-party code: its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace render {

namespace {

// Level 0 of face 0 as 0xAARRGGBB texels; empty for an inconsistent image.
std::vector<std::uint32_t> TopLevelArgb(const Image& image) {
  if (!IsConsistent(image)) return {};
  Image single;
  // The copy target is a fresh single-level, single-face image of the same size, so CopySurface
  // only converts the format and never scales.
  if (!CreateImage(image.width, image.height, PixelFormat::A8R8G8B8, 1, 1, single)) return {};
  if (!CopySurface(image, 0, 0, single, 0, 0)) return {};
  const std::vector<std::uint8_t>& bytes = single.Level(0);
  std::vector<std::uint32_t> texels(bytes.size() / 4);
  // UnpackArgb turns each 4-byte texel into one 0xAARRGGBB value, so the encoders can use the Argb
  // accessors.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = UnpackArgb(PixelFormat::A8R8G8B8, &bytes[i * 4]);
  return texels;
}

// Callback for stbi_write_png_to_func. `context` is the vector passed alongside it, and each call
// appends `size` bytes, so the chunks arrive in file order.
void AppendToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> EncodeBmp(const Image& image, BmpDepth depth) {
  const std::vector<std::uint32_t> texels = TopLevelArgb(image);
  if (texels.empty()) return {};
  // Any depth other than Bits32 writes 3 bytes per texel and drops alpha.
  const std::uint32_t bytesPerTexel = depth == BmpDepth::Bits32 ? 4 : 3;
  // Rows are padded to a multiple of 4 bytes. A 24-bit row of 5 texels is 15 bytes, and (15 + 3) /
  // 4 * 4 = 16.
  const std::uint32_t rowBytes = (image.width * bytesPerTexel + 3) / 4 * 4;
  // The pixel data starts right after the 14-byte file header and the 40-byte info header.
  const std::uint32_t dataOffset = 14 + 40;
  const std::uint32_t dataSize = rowBytes * image.height;

  formats::ByteWriter w;
  w.U8('B');
  w.U8('M');
  // Total file size, then a reserved zero, then the offset of the pixel data.
  w.U32(dataOffset + dataSize);
  w.U32(0);
  w.U32(dataOffset);
  w.U32(40); // BITMAPINFOHEADER
  w.I32(std::int32_t(image.width));
  w.I32(std::int32_t(image.height)); // positive: bottom row first
  w.U16(1);
  w.U16(std::uint16_t(bytesPerTexel * 8));
  w.U32(0); // uncompressed
  w.U32(dataSize);
  w.I32(2835); // 72 dpi
  w.I32(2835);
  // Palette colour counts are zero, since there is no palette.
  w.U32(0);
  w.U32(0);
  // Counts down from height - 1 to 0, so the bottom row is written first. The `row-- > 0` test
  // stops after row 0 without unsigned wrap.
  for (std::uint32_t row = image.height; row-- > 0;) {
    const std::uint32_t* src = &texels[std::size_t(row) * image.width];
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // BMP stores each texel as B, G, R, and then A for 32-bit.
      w.U8(ArgbB(src[x]));
      w.U8(ArgbG(src[x]));
      w.U8(ArgbR(src[x]));
      if (bytesPerTexel == 4) w.U8(ArgbA(src[x]));
    }
    for (std::uint32_t pad = image.width * bytesPerTexel; pad < rowBytes; ++pad) w.U8(0);
  }
  return std::move(w.Data());
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
  const std::vector<std::uint32_t> texels = TopLevelArgb(image);
  if (texels.empty()) return {};
  // The channel count follows the image's own format, not the A8R8G8B8 copy. A format without
  // alpha therefore gives an RGB PNG, even though its unpacked texels carry alpha 0xFF.
  const int channels = HasAlphaChannel(image.format) ? 4 : 3;
  std::vector<std::uint8_t> pixels(texels.size() * std::size_t(channels));
  for (std::size_t i = 0; i < texels.size(); ++i) {
    std::uint8_t* p = &pixels[i * std::size_t(channels)];
    p[0] = ArgbR(texels[i]);
    p[1] = ArgbG(texels[i]);
    p[2] = ArgbB(texels[i]);
    if (channels == 4) p[3] = ArgbA(texels[i]);
  }
  std::vector<std::uint8_t> out;
  const int stride = int(image.width) * channels;
  // A zero result means failure, and any bytes already appended are dropped by returning empty.
  if (!stbi_write_png_to_func(AppendToVector, &out, int(image.width), int(image.height), channels, pixels.data(),
                              stride))
    return {};
  return out;
}

bool SaveImageFile(std::string_view path, const Image& image) {
  const std::string ext = base::LowerExtension(path);
  std::vector<std::uint8_t> bytes;
  if (ext == ".bmp")
    bytes = EncodeBmp(image);
  else if (ext == ".png")
    bytes = EncodePng(image);
  else if (ext == ".dds")
    bytes = EncodeDds(image);
  else
    return false;
  // Every encoder returns an empty vector on failure, so empty here means the encode failed.
  // EncodeBmp above uses its default 24-bit depth.
  if (bytes.empty()) return false;
  return formats::WriteFileAtomic(platform::ResolvePath(path), bytes);
}

} // namespace render
