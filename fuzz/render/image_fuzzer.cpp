// Loads arbitrary bytes through the image loader (DDS, PNG, JPEG, BMP, TGA),
// with and without a colour key. Accepted images must be consistent and
// small ones must survive writing as PNG and BMP and reading back.

#include "render/image.h"
#include "render/image_write.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  render::Image image;
  std::string error;
  if (!render::LoadImageMemory(bytes, image, &error)) {
    if (!image.Empty() || error.empty()) std::abort();
    return 0;
  }
  if (!render::IsConsistent(image)) std::abort();

  render::Image keyed;
  if (!render::LoadImageMemory(bytes, keyed, &error, 0xFFFF00FF)) std::abort();
  if (keyed.format != render::PixelFormat::A8R8G8B8 || keyed.sourceFormat != image.sourceFormat) std::abort();

  if (std::uint64_t(image.width) * image.height <= 64 * 64) {
    render::Image back;
    if (!render::LoadImageMemory(render::EncodePng(image), back, &error)) std::abort();
    if (back.width != image.width || back.height != image.height) std::abort();
    if (!render::LoadImageMemory(render::EncodeBmp(image, render::BmpDepth::Bits32), back, &error)) std::abort();
  }
  return 0;
}
