#pragma once
// Small image files made in code for texture, material and font tests.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "render/dds.h"
#include "render/image.h"
#include "render/image_ops.h"
#include "render/image_write.h"
#include "support/temp_dir.h"

namespace test {

using TexelFn = std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>;

// A one-level image in `format` whose texel (x, y) is fn(x, y) as 0xAARRGGBB.
inline render::Image MakeImage(std::uint32_t width, std::uint32_t height, render::PixelFormat format, const TexelFn& fn,
                               std::uint32_t faces = 1) {
  render::Image image;
  render::CreateImage(width, height, format, 1, faces, image);
  const std::size_t bpp = render::BytesPerPixel(format);
  for (std::uint32_t face = 0; face < faces; ++face)
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        render::PackArgb(format, fn(x, y), image.Level(0, face).data() + (std::size_t(y) * width + x) * bpp);
  return image;
}

// Writes a PNG (RGBA when `alpha`, else RGB) and returns its full path.
inline std::string WritePng(const TempDir& dir, std::string_view name, std::uint32_t width, std::uint32_t height,
                            bool alpha, const TexelFn& fn) {
  render::Image image =
      MakeImage(width, height, alpha ? render::PixelFormat::A8R8G8B8 : render::PixelFormat::X8R8G8B8, fn);
  return dir.Write(name, render::EncodePng(image));
}

inline std::string WriteSolidPng(const TempDir& dir, std::string_view name, std::uint32_t size, std::uint32_t argb,
                                 bool alpha = false) {
  return WritePng(dir, name, size, size, alpha, [argb](std::uint32_t, std::uint32_t) { return argb; });
}

// A cube DDS of six solid faces.
inline std::string WriteCubeDds(const TempDir& dir, std::string_view name, std::uint32_t size) {
  render::Image cube = MakeImage(
      size, size, render::PixelFormat::A8R8G8B8, [](std::uint32_t, std::uint32_t) { return 0xFF336699u; }, 6);
  return dir.Write(name, render::EncodeDds(cube));
}

} // namespace test
