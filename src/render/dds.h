#pragma once
// DirectDraw Surface files: 2D textures and cube maps with their mip chains.
//
// Read: DXT1, DXT3 and DXT5 stay compressed; 16-bit R5G6B5, X1R5G5B5,
// A1R5G5B5, A4R4G4B4, X4R4G4B4, 8-bit A8 and 32-bit A8R8G8B8, X8R8G8B8 are
// kept as they are; 32-bit files with red in the low byte (A8B8G8R8,
// X8B8G8R8) and 24-bit R8G8B8 are turned into A8R8G8B8 / X8R8G8B8. The
// image's sourceFormat names the layout of the file.
//
// Everything is checked against the file: header sizes, width and height
// (1..16384), the mip count (at most a full chain), the cube faces (all six,
// square) and that the data of every level is present. Anything else is
// refused with an error text: volume textures, partial cube maps, DXT2/DXT4
// and other layouts.

#include "render/image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace render {

constexpr std::uint32_t kDdsMagic = 0x20534444; // "DDS "

// True when the bytes start like a DDS file.
bool IsDds(std::span<const std::uint8_t> bytes);

// Decodes a DDS file. On failure returns false, leaves `out` empty and puts
// the reason into `error` when given.
bool ReadDds(std::span<const std::uint8_t> bytes, Image& out, std::string* error);

// Encodes an image as a DDS file in its stored format (2D or cube, all mip
// levels). Empty for inconsistent images or formats DDS readers would not
// know (R8G8B8 is written as 24-bit RGB).
std::vector<std::uint8_t> EncodeDds(const Image& image);

} // namespace render
