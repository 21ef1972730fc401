#pragma once
// Texel-level operations on images: packing and unpacking single texels of
// every uncompressed format, format conversion, filling, box-filtered mip
// chains, surface copies with scaling, DXT decompression and colour keys.
//
// Unpacking widens each channel to 8 bits by bit replication (5-bit x gives
// (x << 3) | (x >> 2), 4-bit x gives x * 17, ...), so full intensity stays
// full; packing narrows with rounding, and a value packed from an unpacked
// texel gives back the same texel. Formats without alpha unpack with alpha
// 0xFF and pack their unused bits as ones; A8 has colour 0 and only alpha.

#include "render/image.h"
#include "render/math.h"
#include "render/pixel_format.h"

#include <cstdint>

namespace render {

// Colour as 8-bit channels in one 32-bit value, 0xAARRGGBB.
constexpr std::uint32_t MakeArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}
constexpr std::uint8_t ArgbA(std::uint32_t c) { return std::uint8_t(c >> 24); }
constexpr std::uint8_t ArgbR(std::uint32_t c) { return std::uint8_t(c >> 16); }
constexpr std::uint8_t ArgbG(std::uint32_t c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t ArgbB(std::uint32_t c) { return std::uint8_t(c); }

// Float colour <-> 0xAARRGGBB (components clamped to 0..1 and rounded).
std::uint32_t ColorToArgb(ColorF c);
ColorF ArgbToColor(std::uint32_t argb);

// One texel of an uncompressed format at `texel` (BytesPerPixel(format)
// bytes). Unknown and compressed formats read as 0 and write nothing.
std::uint32_t UnpackArgb(PixelFormat format, const std::uint8_t* texel);
void PackArgb(PixelFormat format, std::uint32_t argb, std::uint8_t* texel);
ColorF UnpackColor(PixelFormat format, const std::uint8_t* texel);
void PackColor(PixelFormat format, ColorF color, std::uint8_t* texel);

// Decodes one 4 x 4 block of DXT1, DXT3 or DXT5 into 16 texels 0xAARRGGBB,
// row by row. DXT1 blocks whose first colour is not above the second have a
// transparent black fourth colour.
void DecodeDxtBlock(PixelFormat format, const std::uint8_t* block, std::uint32_t out[16]);
// Decodes a whole compressed level of width x height into A8R8G8B8 texels
// (width * height * 4 bytes at `out`).
void DecodeDxtLevel(PixelFormat format, const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height,
                    std::uint8_t* out);

// Every level and face in `format`: uncompressed formats convert between each
// other, compressed sources are decoded first. Fails for a compressed or
// unknown target or an inconsistent source. The source format is kept.
bool ConvertImage(const Image& src, PixelFormat format, Image& out);
// A8R8G8B8 copy of a compressed image (uncompressed ones are converted).
bool DecompressImage(const Image& src, Image& out);

// Sets every texel of every level and face to one colour. Fails for
// compressed images.
bool FillImage(Image& image, std::uint32_t argb);
bool FillImage(Image& image, ColorF color);

// Rebuilds levels 1.. of every face from level 0 with a box filter (each
// level averages the texels of the one above that it covers; odd sizes
// weigh the covered texels by area). levels = 0 gives the full chain down
// to 1 x 1, otherwise the chain is cut to that many levels. Fails for
// compressed images (decompress them first).
bool GenerateMipChain(Image& image, std::uint32_t levels = 0);

// Copies one level of one face of `src` into one level of one face of `dst`,
// converting the format and, when the sizes differ, scaling with a bilinear
// filter. Fails when a level or face does not exist or `dst` is compressed.
bool CopySurface(const Image& src, std::uint32_t srcLevel, std::uint32_t srcFace, Image& dst, std::uint32_t dstLevel,
                 std::uint32_t dstFace);

// Makes texels equal to `key` transparent black and stores the image as
// A8R8G8B8 (see LoadImageFile). Fails for an inconsistent image.
bool ApplyColorKey(Image& image, std::uint32_t key);

} // namespace render
