/*
 * Builds, checks and loads Image values: CreateImage allocates every face and level zero-filled,
 * IsConsistent checks an existing image against the same limits, and the loaders read bytes,
 * choose the DDS reader or a single-level decoder by content, then optionally apply a colour key.
 * Each builder fills a local Image and moves it into `out` only on success, and the loaders clear
 * `out` first, so a failed call leaves it empty rather than half-filled. Error text flows back
 * through the optional string, with LoadImageFile prefixing the file name.
 */
#include "render/image.h"

#include "formats/binary_io.h"
#include "platform/file_system.h"
#include "render/dds.h"
#include "render/image_decode.h"
#include "render/image_ops.h"

#include <algorithm>

namespace render {

namespace {

// Writes the message only when the caller passed a string, and always returns false so callers can
// write `return Fail(...)`.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Picks the decoder by the file's signature; what has none is read as TGA.
bool DecodeByContent(std::span<const std::uint8_t> b, Image& out, std::string* error) {
  std::string reason;
  bool ok = false;
  // The PNG branch requires eight bytes but compares only the first four; data matching no
  // signature, including short or unknown files, falls through to the TGA decoder, whose own
  // checks then decide.
  if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
    ok = DecodePng(b, out, reason);
  else if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
    ok = DecodeJpeg(b, out, reason);
  else if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
    ok = DecodeBmp(b, out, reason);
  else
    ok = DecodeTga(b, out, reason);
  // On success the collected reason is ignored; on failure it is moved into `error` through Fail.
  return ok || Fail(error, reason);
}

} // namespace

// Counts halvings of the larger side: for 256 x 64, size runs 256, 128, ..., 1, giving 9 levels; a
// 0 x 0 size still returns 1.
std::uint32_t CountMipLevels(std::uint32_t width, std::uint32_t height) {
  std::uint32_t size = std::max(width, height), levels = 1;
  while (size > 1) {
    size >>= 1;
    ++levels;
  }
  return levels;
}

std::size_t Image::RowPitch(std::uint32_t level) const {
  const std::uint32_t w = LevelWidth(level);
  // Compressed rows are counted in 4 x 4 blocks rounded up, so width 10 gives 3 blocks times the
  // format's block size.
  if (IsCompressed(format)) return std::size_t(std::max(1u, (w + 3) / 4)) * BytesPerBlock(format);
  return std::size_t(w) * BytesPerPixel(format);
}

bool CreateImage(std::uint32_t width, std::uint32_t height, PixelFormat format, std::uint32_t mipLevels,
                 std::uint32_t faces, Image& out) {
  if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize) return false;
  // A 1 x 1 level whose size is zero marks a format LevelSize cannot lay out, so it is refused.
  if (LevelSize(format, 1, 1) == 0) return false;
  if (faces != 1 && faces != 6) return false;
  if (faces == 6 && width != height) return false;
  const std::uint32_t full = CountMipLevels(width, height);
  if (mipLevels == 0) mipLevels = full;
  if (mipLevels > full) return false;
  Image image;
  image.width = width;
  image.height = height;
  image.format = format;
  image.sourceFormat = format;
  image.mipLevels = mipLevels;
  image.faces = faces;
  // Faces are outer and levels inner, matching Level's face * mipLevels + level index; data must
  // be sized before Level is called.
  image.data.resize(std::size_t(faces) * mipLevels);
  for (std::uint32_t face = 0; face < faces; ++face)
    for (std::uint32_t level = 0; level < mipLevels; ++level)
      image.Level(level, face).assign(LevelSize(format, image.LevelWidth(level), image.LevelHeight(level)), 0);
  out = std::move(image);
  return true;
}

bool DecodableSize(std::uint64_t width, std::uint64_t height) {
  // The size checks run first by short-circuit, so the 64-bit product never exceeds 16384 squared.
  return width >= 1 && height >= 1 && width <= kMaxImageSize && height <= kMaxImageSize &&
         width * height <= kMaxDecodedTexels;
}

bool CreateDecodedImage(std::uint32_t width, std::uint32_t height, bool alpha, Image& out) {
  if (!DecodableSize(width, height)) return false;
  const PixelFormat format = alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
  return CreateImage(width, height, format, 1, 1, out);
}

bool IsConsistent(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSize || image.height > kMaxImageSize)
    return false;
  if (LevelSize(image.format, 1, 1) == 0) return false;
  if (image.faces != 1 && image.faces != 6) return false;
  if (image.mipLevels == 0 || image.mipLevels > CountMipLevels(image.width, image.height)) return false;
  // Beyond CreateImage's limits, every level must hold exactly LevelSize bytes for its halved
  // size, which lets the texel code index without bounds checks.
  if (image.data.size() != std::size_t(image.faces) * image.mipLevels) return false;
  for (std::uint32_t face = 0; face < image.faces; ++face)
    for (std::uint32_t level = 0; level < image.mipLevels; ++level)
      if (image.Level(level, face).size() != LevelSize(image.format, image.LevelWidth(level), image.LevelHeight(level)))
        return false;
  return true;
}

bool LoadImageMemory(std::span<const std::uint8_t> bytes, Image& out, std::string* error,
                     std::optional<std::uint32_t> colorKey) {
  out = Image{};
  if (bytes.empty()) return Fail(error, "empty file");
  Image image;
  // DDS is tested first; everything else goes through the signature sniffing above.
  const bool decoded = IsDds(bytes) ? ReadDds(bytes, image, error) : DecodeByContent(bytes, image, error);
  if (!decoded) return false;
  // The key applies to the whole decoded image, every DDS level and face included.
  if (colorKey && !ApplyColorKey(image, *colorKey)) return Fail(error, "cannot apply the colour key");
  out = std::move(image);
  return true;
}

bool LoadImageFile(std::string_view name, Image& out, std::string* error, std::optional<std::uint32_t> colorKey) {
  out = Image{};
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFile(name, bytes)) return Fail(error, "cannot read " + std::string(name));
  if (!LoadImageMemory(bytes, out, error, colorKey)) {
    // LoadImageMemory has already filled *error whenever error is non-null, so this only prefixes
    // the file name.
    if (error) *error = std::string(name) + ": " + *error;
    return false;
  }
  return true;
}

} // namespace render
