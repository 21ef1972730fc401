// Reads arbitrary bytes as a DDS file. Whatever is accepted must be a
// consistent image that writes back to a file reading the same, and the
// texel operations must run on it without faults.

#include "render/dds.h"
#include "render/image_ops.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  render::Image image;
  std::string error;
  if (!render::ReadDds({data, size}, image, &error)) {
    if (!image.Empty() || error.empty()) std::abort();
    return 0;
  }
  if (!render::IsConsistent(image)) std::abort();

  render::Image again;
  const std::vector<std::uint8_t> encoded = render::EncodeDds(image);
  if (!render::ReadDds(encoded, again, &error)) std::abort();
  if (again.data != image.data || again.format != image.format || again.mipLevels != image.mipLevels ||
      again.faces != image.faces)
    std::abort();

  // Texel work is kept to small images so that each input stays fast.
  if (std::uint64_t(image.width) * image.height <= 128 * 128) {
    render::Image argb;
    if (!render::DecompressImage(image, argb)) std::abort();
    if (!render::GenerateMipChain(argb) || !render::IsConsistent(argb)) std::abort();
    if (!render::ApplyColorKey(image, 0xFF000000)) std::abort();
  }
  return 0;
}
