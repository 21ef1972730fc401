#pragma once
// Scene files (.tsn): the stage. The model layout (tmd.h) behind the scene's
// ambient and background colours, with scene meshes that may carry a second
// texture-coordinate set for light maps and a light-map material per face
// group (MeshRecord::hasUV2).

#include "formats/model_content.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

struct TsnFile : ModelContent {
  Color3f ambient;    // scene ambient light colour, 0..1, not swapped
  Color3f background; // scene background colour
  friend bool operator==(const TsnFile&, const TsnFile&) = default;
};

bool ReadTsn(std::span<const std::uint8_t> bytes, TsnFile& out, std::string* error = nullptr);
std::vector<std::uint8_t> WriteTsn(const TsnFile& file);

} // namespace formats
