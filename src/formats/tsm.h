#pragma once
// Skinned mesh files (.tsm): a character's meshes, materials, tag names and
// bone hierarchy with its bind pose. Each mesh is a block with a 100-byte
// header of offsets relative to the block start; vertices are stored per
// bone influence in the space of that bone.

#include "formats/material_blocks.h"
#include "formats/model_content.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

// A bone-space transform: translation row and three rotation rows, each row
// in stored (x, z, y) order. axisY holds the source's third row (its up
// axis) and axisZ its second. Rotation components are EncodeRotation values.
// Shared with .tsa files, where it is 30 bytes per record.
struct TransformRecord {
  Vec3f translation;
  std::array<std::int16_t, 3> axisX{};
  std::array<std::int16_t, 3> axisY{};
  std::array<std::int16_t, 3> axisZ{};
  friend bool operator==(const TransformRecord&, const TransformRecord&) = default;
};
inline constexpr std::size_t kTransformRecordBytes = 30;

// The rotation rows axisX, axisY, axisZ decoded to floats (each / 32767).
std::array<Vec3f, 3> DecodeRotationRows(const TransformRecord& record);
// Sets the rotation rows from floats (EncodeRotation per component).
void EncodeRotationRows(const std::array<Vec3f, 3>& rows, TransformRecord& record);

struct TsmTag {
  std::string name;
  UserText userText; // version-2 files only
  friend bool operator==(const TsmTag&, const TsmTag&) = default;
};

struct TsmTriangle {
  // Vertex indices as stored: corners 0, 2, 1 of the source face.
  std::array<std::uint32_t, 3> vertices{};
  std::int32_t material = -1; // material record index, -1 for none
  friend bool operator==(const TsmTriangle&, const TsmTriangle&) = default;
};

struct TsmInfluence {
  std::uint32_t bone = 0; // index into the bone table
  Vec3f offset;           // bind-pose position in the bone's space, (x, z, y)
  PackedNormal normal;    // vertex normal in the bone's space
  float weight = 0.0f;
  friend bool operator==(const TsmInfluence&, const TsmInfluence&) = default;
};
inline constexpr std::size_t kInfluenceBytes = 22;

struct TsmMesh {
  std::string name;                // at most 63 bytes are stored
  std::uint32_t flags = 0;         // always 0
  std::uint32_t materialSlots = 1; // sub-materials of the node's material
  std::uint32_t reserved = 108;    // always 108; not an offset
  std::vector<TsmTriangle> triangles;
  std::vector<Vec2f> texCoords; // per vertex: s, t (t already flipped)
  // Per vertex, the number of its influences; the influences of all vertices
  // follow one another in `influences`. vertexCount = influenceCounts.size().
  std::vector<std::uint32_t> influenceCounts;
  std::vector<TsmInfluence> influences;

  std::size_t VertexCount() const { return influenceCounts.size(); }
  friend bool operator==(const TsmMesh&, const TsmMesh&) = default;
};

struct TsmBone {
  std::string name;
  std::int32_t parent = -1; // index of the parent bone, -1 for a root
  TransformRecord bind;     // relative to the parent (world for a root)
  friend bool operator==(const TsmBone&, const TsmBone&) = default;
};

struct TsmFile {
  // "V2.0" is the current layout; any other string (older files say "V1.0")
  // is the version-1 layout whose tags hold the name only. The field is five
  // bytes; all five are kept, so a version without a zero byte stays itself.
  std::string version = "V2.0";
  float scale = 1.0f;
  std::vector<TextureEntry> textures;
  std::vector<MaterialRecord> materials;
  std::vector<TsmTag> tags;
  std::vector<TsmMesh> meshes;
  std::vector<TsmBone> bones;

  bool IsVersion2() const { return version == "V2.0"; }
  std::size_t VertexTotal() const;
  friend bool operator==(const TsmFile&, const TsmFile&) = default;
};

// Refuses (false, message in `error`) a truncated file, a section outside its
// block, a vertexTotal that differs from the blocks' vertex counts, a vertex
// or bone index outside its table, and bone parents that do not form a tree.
bool ReadTsm(std::span<const std::uint8_t> bytes, TsmFile& out, std::string* error = nullptr);
// Writes the sections of each block back to back after its header. Per
// vertex the writer stores at most the influences left in the list, and a
// texCoords list shorter than the vertex count is padded with (0, 0).
std::vector<std::uint8_t> WriteTsm(const TsmFile& file);

namespace detail {
class Parser;
void ReadTransform(ByteReader& in, TransformRecord& record);
void WriteTransform(ByteWriter& out, const TransformRecord& record);
} // namespace detail

} // namespace formats
