#pragma once
// Writing images to files: BMP for screenshots, PNG for tools and tests.
// Both take level 0 of face 0 of an image in any format (compressed images
// are decoded first).

#include "render/image.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace render {

enum class BmpDepth {
  Bits24,
  Bits32
};

// An uncompressed Windows bitmap, rows bottom-up. 24-bit drops the alpha;
// 32-bit keeps it in the fourth byte of each texel (B, G, R, A). Empty for an
// inconsistent image.
std::vector<std::uint8_t> EncodeBmp(const Image& image, BmpDepth depth = BmpDepth::Bits24);

// A PNG with an alpha channel when the image format has one, RGB otherwise.
// Empty for an inconsistent image.
std::vector<std::uint8_t> EncodePng(const Image& image);

// Encodes by the extension of `path` (".bmp" as 24-bit, ".png", ".dds", any
// letter case) and writes the file atomically through the game's path
// resolver. False when the extension is unknown or a step fails.
bool SaveImageFile(std::string_view path, const Image& image);

} // namespace render
