#pragma once
// The content shared by model (.tmd) and scene (.tsn) files: texture and
// material tables, triangle meshes with their face groups, and the lights,
// helpers and splines exported with them. A scene mesh differs from a model
// mesh only in its second texture-coordinate set (hasUV2) and the light-map
// material of its face groups; one record type serves both.
//
// Vectors are in stored (x, z, y) order (see asset_codec.h). Per-corner
// tables hold cornerCount = cornerVertex.size() entries when present; the
// readers refuse corner, vertex, texture-coordinate and normal indices that
// fall outside their tables.

#include "formats/material_blocks.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

struct FaceGroup {
  // Material record index, 0xFFFF when the faces have no exported material.
  std::uint16_t material = 0xFFFF;
  // Scene meshes with hasUV2 only: the light-map (baked) material index.
  std::uint16_t lightMapMaterial = 0xFFFF;
  // Corner indices of each face as stored: corner 2, corner 1, corner 0
  // (3f + 2, 3f + 1, 3f), which reverses the source winding.
  std::vector<std::array<std::uint32_t, 3>> faces;
  friend bool operator==(const FaceGroup&, const FaceGroup&) = default;
};

struct MeshRecord {
  Vec3f pivot;                             // world position of the node
  std::uint16_t hasUV2 = 0;                // scene meshes only: a light-map coordinate set
  std::vector<std::uint32_t> cornerVertex; // vertex index per corner
  std::vector<Vec3f> vertices;             // relative to the pivot, unscaled
  std::uint16_t hasUV = 0;
  std::vector<std::uint32_t> cornerUV;  // when hasUV: first-set index per corner
  std::vector<std::uint32_t> cornerUV2; // when hasUV and hasUV2 (scenes): second set
  std::vector<Vec2f> uvs;               // both sets merged; v grows upwards
  std::uint16_t hasNormals = 0;
  std::vector<std::uint32_t> cornerNormal; // when hasNormals
  std::vector<PackedNormal> normals;
  std::vector<Color16> colors; // 0 or cornerCount colours in corner order
  std::uint32_t faceCount = 0; // as stored (readers may ignore it)
  std::vector<FaceGroup> groups;

  std::size_t CornerCount() const { return cornerVertex.size(); }
  friend bool operator==(const MeshRecord&, const MeshRecord&) = default;
};

// Light types as stored.
enum LightType : std::uint16_t {
  kLightOmni = 0,
  kLightTargetSpot = 1,
  kLightDirectional = 2,
  kLightFreeSpot = 3,
  kLightTargetDirectional = 4,
};

// The node's user-defined properties text; stored only when hasUserText is
// non-zero.
struct UserText {
  std::uint16_t hasUserText = 0;
  std::string text;
  friend bool operator==(const UserText&, const UserText&) = default;
};

struct LightRecord {
  std::string name;
  std::uint16_t type = kLightOmni;
  Vec3f position;
  Vec3f axisX;     // first row of the world transform
  Vec3f axisY;     // second row
  Vec3f direction; // negated third row: where the light points
  Color3f color;   // not swapped, not scaled
  float intensity = 1.0f;
  UserText userText;
  friend bool operator==(const LightRecord&, const LightRecord&) = default;
};

struct HelperRecord {
  std::string name;
  Vec3f position;
  Vec3f axisX; // first row
  Vec3f axisY; // third row: the source frame's up axis (the file's Y)
  Vec3f axisZ; // second row
  UserText userText;
  friend bool operator==(const HelperRecord&, const HelperRecord&) = default;
};

struct Spline {
  std::uint8_t closed = 0;
  std::vector<Vec3f> knots; // relative to the node position; at most 65535
  friend bool operator==(const Spline&, const Spline&) = default;
};

struct SplineRecord {
  std::string name;
  Vec3f position;
  std::vector<Spline> splines; // at most 65535
  UserText userText;
  friend bool operator==(const SplineRecord&, const SplineRecord&) = default;
};

struct ModelContent {
  float scale = 1.0f; // positions are stored unscaled
  std::vector<TextureEntry> textures;
  std::vector<MaterialRecord> materials;
  std::vector<MeshRecord> meshes;
  std::vector<LightRecord> lights;
  std::vector<HelperRecord> helpers;
  std::vector<SplineRecord> splines;
  friend bool operator==(const ModelContent&, const ModelContent&) = default;
};

namespace detail {
class Parser;
// Reads or writes everything from the scale to the end of the file; `scene`
// selects the scene mesh layout.
bool ReadModelContent(Parser& p, bool scene, ModelContent& out);
void WriteModelContent(ByteWriter& out, bool scene, const ModelContent& content);
} // namespace detail

} // namespace formats
