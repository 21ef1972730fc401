#pragma once
// Morph animation files (.tam): a multi-frame mesh in which every frame
// stores every vertex's position and normal. Materials and textures are
// encoded as in model files. Versions 2-4 start with "V2.0", "V3.0" or
// "V4.0"; a file without one of these is version 1 (no version, scale or
// divisor) and is read from offset 0.
//
// Unlike the model formats, positions are stored without an axis swap.

#include "formats/material_blocks.h"
#include "formats/model_content.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

struct TamTag {
  std::string name;  // 64-byte field before version 4, at most 63 bytes kept
  UserText userText; // version 4 only
  friend bool operator==(const TamTag&, const TamTag&) = default;
};

// One tag in one frame: origin (to be multiplied by the scale) and three
// axis rows of a rotation matrix.
struct TamTagFrame {
  Vec3f origin;
  std::array<Vec3f, 3> axes;
  friend bool operator==(const TamTagFrame&, const TamTagFrame&) = default;
};

struct TamTriangle {
  std::array<std::int32_t, 3> vertices{}; // indices within the surface
  std::int32_t material = 0;              // material record index, never negative
  friend bool operator==(const TamTriangle&, const TamTriangle&) = default;
};

// A vertex in one frame: position × scale / divisor, and its normal.
struct MorphVertex {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t z = 0;
  PackedNormal normal;
  friend bool operator==(const MorphVertex&, const MorphVertex&) = default;
};

struct TamSurface {
  std::string name;              // at most 63 bytes are stored
  std::int32_t flags = 0;        // not used
  std::int32_t shaderCount = 0;  // not used
  std::int32_t shaderOffset = 0; // not used, kept as stored
  std::uint32_t frameCount = 0;  // frames stored for this surface
  std::uint32_t vertexCount = 0;
  std::vector<TamTriangle> triangles;
  std::vector<Vec2f> uvs;            // vertexCount entries, used as stored
  std::vector<MorphVertex> vertices; // frameCount × vertexCount, frame-major
  friend bool operator==(const TamSurface&, const TamSurface&) = default;
};

struct TamFile {
  int version = 4;            // 1 … 4
  float scale = 1.0f;         // version 1: 1
  std::uint32_t divisor = 64; // version 1: 64; never 0 in a file that loads
  std::uint32_t frameCount = 1;
  std::uint32_t reduction = 0; // percentage of frames dropped
  // The frame stride of the in-memory vertex arrays: at least the sum of the
  // surfaces' vertex counts (the writer never stores less than that sum).
  std::uint32_t vertexTotal = 0;
  std::uint32_t reserved = 0;
  std::vector<TextureEntry> textures;
  std::vector<MaterialRecord> materials;
  std::vector<TamTag> tags;
  std::vector<TamTagFrame> tagFrames;  // frameCount × tags, frame-major
  std::vector<std::uint32_t> frameMap; // versions 3 and 4: frameCount entries
  std::vector<TamSurface> surfaces;

  // clamp((100 − reduction) / 100, 0.1, 1), in floating point.
  float FrameFactor() const { return FrameFactorFromPercent(reduction); }
  float VertexScale() const { return divisor ? scale / static_cast<float>(divisor) : 0.0f; }
  std::size_t SurfaceVertexSum() const;
  friend bool operator==(const TamFile&, const TamFile&) = default;
};

// Position of a stored vertex: (x, y, z) × scale / divisor, no axis swap.
inline Vec3f DecodeMorphPosition(const MorphVertex& v, float vertexScale) {
  return {v.x * vertexScale, v.y * vertexScale, v.z * vertexScale};
}
// Normal of a stored vertex with its second and third components swapped,
// as the game uses it.
inline Vec3f DecodeMorphNormal(const MorphVertex& v) { return SwapYZ(DecodeNormal(v.normal)); }

// Refuses (false, message in `error`) a truncated file, a divisor or frame
// count of 0, a surface with more frames than the file, surfaces whose vertex
// counts exceed vertexTotal, a negative count, an offset or end offset
// outside the surface or the file (an end offset of 0 or below included), a
// triangle vertex outside its surface and a negative material.
bool ReadTam(std::span<const std::uint8_t> bytes, TamFile& out, std::string* error = nullptr);
// Writes each surface's sections back to back after its header. Tables
// shorter than their counts announce are padded with zero entries.
std::vector<std::uint8_t> WriteTam(const TamFile& file);

} // namespace formats
