#pragma once
// Decoders for the single-level file formats the image loader reads (PNG,
// JPEG, BMP, TGA). Each one decodes to A8R8G8B8 texels when the file has an
// alpha channel and X8R8G8B8 (alpha 0xFF) otherwise, with `sourceFormat` set
// the same way. They bound every size by kMaxImageSize / kMaxDecodedTexels
// before allocating, refuse files too short for the texels they announce,
// and on failure return false with `out` untouched and a reason in `error`.

#include "render/image.h"

#include <cstdint>
#include <span>
#include <string>

namespace render {

bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string& error);
bool DecodeJpeg(std::span<const std::uint8_t> bytes, Image& out, std::string& error);
bool DecodeBmp(std::span<const std::uint8_t> bytes, Image& out, std::string& error);
bool DecodeTga(std::span<const std::uint8_t> bytes, Image& out, std::string& error);

// True for a width and height the decoders accept (both 1..kMaxImageSize,
// at most kMaxDecodedTexels texels).
bool DecodableSize(std::uint64_t width, std::uint64_t height);

// A single-level image of the given size, A8R8G8B8 when `alpha` and
// X8R8G8B8 otherwise, with `sourceFormat` to match.
bool CreateDecodedImage(std::uint32_t width, std::uint32_t height, bool alpha, Image& out);

} // namespace render
