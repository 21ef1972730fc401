#include "render/image.h"

#include "formats/binary_io.h"
#include "platform/file_system.h"
#include "render/dds.h"
#include "render/image_ops.h"

#include <algorithm>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
// The library is third-party code: its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace render {

namespace {

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// The decoder's last failure text (never null).
std::string StbReason() {
  const char* reason = stbi_failure_reason();
  return reason && *reason ? reason : "unknown error";
}

enum class FileKind {
  Png,
  Jpeg,
  Bmp,
  Tga
};

FileKind DetectKind(std::span<const std::uint8_t> b) {
  if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return FileKind::Png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return FileKind::Jpeg;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return FileKind::Bmp;
  return FileKind::Tga;
}

const char* KindName(FileKind kind) {
  switch (kind) {
    case FileKind::Png:
      return "PNG";
    case FileKind::Jpeg:
      return "JPEG";
    case FileKind::Bmp:
      return "BMP";
    case FileKind::Tga:
      return "TGA";
  }
  return "image";
}

// Cheap checks, before decoding, that the file can hold the texels its
// header announces: the decoders would otherwise fill a large image from a
// few bytes of data.
bool HasRoomForTexels(FileKind kind, std::span<const std::uint8_t> bytes, std::uint64_t width, std::uint64_t height) {
  const std::uint64_t texels = width * height;
  formats::ByteReader r(bytes);
  switch (kind) {
    case FileKind::Bmp: {
      r.Seek(10);
      const std::uint32_t dataOffset = r.U32();
      r.Seek(28);
      const std::uint16_t bitCount = r.U16();
      const std::uint32_t compression = r.U32();
      if (r.Failed()) return false;
      if (compression != 0 && compression != 3) return true; // run-length data: the decoder checks
      const std::uint64_t rowBytes = (width * bitCount + 31) / 32 * 4;
      return dataOffset <= bytes.size() && rowBytes * height <= bytes.size() - dataOffset;
    }
    case FileKind::Tga: {
      const std::uint8_t idLength = r.U8();
      r.U8();
      const std::uint8_t imageType = r.U8();
      r.U16();
      const std::uint16_t mapLength = r.U16();
      const std::uint8_t mapEntryBits = r.U8();
      r.Seek(16);
      const std::uint8_t bits = r.U8();
      if (r.Failed()) return false;
      const std::uint64_t header = 18 + idLength + std::uint64_t(mapLength) * ((mapEntryBits + 7) / 8);
      const std::uint64_t texelBytes = std::max(1, (bits + 7) / 8);
      // Run-length packets cover up to 128 texels each.
      const std::uint64_t needed = imageType >= 9 ? (texels + 127) / 128 * (1 + texelBytes) : texels * texelBytes;
      return header + needed <= bytes.size();
    }
    case FileKind::Jpeg:
      // Every 8 x 8 block takes at least one bit of coded data.
      return texels / 512 <= bytes.size();
    case FileKind::Png:
      return true;
  }
  return true;
}

// Walks the marker segments of a JPEG file the way the decoder finds them
// (bytes between segments are skipped until the next 0xFF) and checks every
// Huffman table definition: a table lists at most 256 codes and lies inside
// its segment, which lies inside the file. The decoder trusts those counts
// and would write past its tables otherwise.
bool JpegHuffmanTablesValid(std::span<const std::uint8_t> bytes) {
  std::size_t pos = 2; // after the start-of-image marker
  while (pos + 1 < bytes.size()) {
    if (bytes[pos] != 0xFF) {
      ++pos;
      continue;
    }
    const std::uint8_t marker = bytes[pos + 1];
    if (marker == 0xFF) { // fill byte
      ++pos;
      continue;
    }
    pos += 2;
    if (marker == 0xD9) return true; // end of image
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (pos + 2 > bytes.size()) return marker != 0xC4;
    const std::size_t length = (std::size_t(bytes[pos]) << 8) | bytes[pos + 1];
    const std::size_t end = pos + length;
    if (marker == 0xC4) {
      if (length < 2 || end > bytes.size()) return false;
      std::size_t table = pos + 2;
      while (table < end) {
        if (table + 17 > end) return false;
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += bytes[table + i];
        if (codes > 256 || table + 17 + codes > end) return false;
        table += 17 + codes;
      }
    }
    pos = std::max(end, pos + 2);
    if (marker == 0xDA) {
      // Entropy-coded data runs to the next marker that is not a stuffed
      // zero or a restart marker.
      while (pos + 1 < bytes.size() &&
             !(bytes[pos] == 0xFF && bytes[pos + 1] != 0x00 && !(bytes[pos + 1] >= 0xD0 && bytes[pos + 1] <= 0xD7)))
        ++pos;
    }
  }
  return true;
}

// BMP files with a 32-bit texel and an alpha mask in the header keep their
// alpha; other BMPs are opaque whatever their fourth byte holds.
bool BmpHasAlpha(std::span<const std::uint8_t> bytes) {
  formats::ByteReader r(bytes);
  r.Seek(14);
  const std::uint32_t infoSize = r.U32();
  r.Seek(28);
  const std::uint16_t bitCount = r.U16();
  r.Seek(14 + 52);
  const std::uint32_t alphaMask = r.U32();
  return !r.Failed() && infoSize >= 56 && bitCount == 32 && alphaMask != 0;
}

bool DecodeWithStb(std::span<const std::uint8_t> bytes, Image& out, std::string* error) {
  const FileKind kind = DetectKind(bytes);
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
  // Checked before the decoder reads even the header: it builds the tables
  // while looking for the image size.
  if (kind == FileKind::Jpeg && !JpegHuffmanTablesValid(bytes)) return Fail(error, "JPEG: bad Huffman table");
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels))
    return Fail(error, "not a readable image (" + StbReason() + ")");
  if (width <= 0 || height <= 0 || std::uint32_t(width) > kMaxImageSize || std::uint32_t(height) > kMaxImageSize ||
      std::uint64_t(width) * std::uint64_t(height) > kMaxDecodedTexels)
    return Fail(error,
                std::string(KindName(kind)) + ": bad size " + std::to_string(width) + " x " + std::to_string(height));
  if (!HasRoomForTexels(kind, bytes, std::uint64_t(width), std::uint64_t(height)))
    return Fail(error, std::string(KindName(kind)) + ": file is truncated");

  int w = 0, h = 0, n = 0;
  stbi_uc* rgba = stbi_load_from_memory(bytes.data(), length, &w, &h, &n, 4);
  if (!rgba) return Fail(error, std::string(KindName(kind)) + ": cannot decode (" + StbReason() + ")");
  if (w != width || h != height) {
    stbi_image_free(rgba);
    return Fail(error, std::string(KindName(kind)) + ": inconsistent size");
  }

  bool alpha = n == 2 || n == 4;
  if (kind == FileKind::Bmp) alpha = BmpHasAlpha(bytes);
  const PixelFormat format = alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
  Image image;
  if (!CreateImage(std::uint32_t(w), std::uint32_t(h), format, 1, 1, image)) {
    stbi_image_free(rgba);
    return Fail(error, "cannot create the image");
  }
  image.sourceFormat = format;
  std::vector<std::uint8_t>& dst = image.Level(0);
  const std::size_t count = std::size_t(w) * std::size_t(h);
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* s = rgba + i * 4;
    dst[i * 4 + 0] = s[2];
    dst[i * 4 + 1] = s[1];
    dst[i * 4 + 2] = s[0];
    dst[i * 4 + 3] = alpha ? s[3] : 0xFF;
  }
  stbi_image_free(rgba);
  out = std::move(image);
  return true;
}

} // namespace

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
  if (IsCompressed(format)) return std::size_t(std::max(1u, (w + 3) / 4)) * BytesPerBlock(format);
  return std::size_t(w) * BytesPerPixel(format);
}

bool CreateImage(std::uint32_t width, std::uint32_t height, PixelFormat format, std::uint32_t mipLevels,
                 std::uint32_t faces, Image& out) {
  if (width == 0 || height == 0 || width > kMaxImageSize || height > kMaxImageSize) return false;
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
  image.data.resize(std::size_t(faces) * mipLevels);
  for (std::uint32_t face = 0; face < faces; ++face)
    for (std::uint32_t level = 0; level < mipLevels; ++level)
      image.Level(level, face).assign(LevelSize(format, image.LevelWidth(level), image.LevelHeight(level)), 0);
  out = std::move(image);
  return true;
}

bool IsConsistent(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSize || image.height > kMaxImageSize)
    return false;
  if (LevelSize(image.format, 1, 1) == 0) return false;
  if (image.faces != 1 && image.faces != 6) return false;
  if (image.mipLevels == 0 || image.mipLevels > CountMipLevels(image.width, image.height)) return false;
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
  const bool decoded = IsDds(bytes) ? ReadDds(bytes, image, error) : DecodeWithStb(bytes, image, error);
  if (!decoded) return false;
  if (colorKey && !ApplyColorKey(image, *colorKey)) return Fail(error, "cannot apply the colour key");
  out = std::move(image);
  return true;
}

bool LoadImageFile(std::string_view name, Image& out, std::string* error, std::optional<std::uint32_t> colorKey) {
  out = Image{};
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFile(name, bytes)) return Fail(error, "cannot read " + std::string(name));
  if (!LoadImageMemory(bytes, out, error, colorKey)) {
    if (error) *error = std::string(name) + ": " + *error;
    return false;
  }
  return true;
}

} // namespace render
