#pragma once
// What the model code shares: the thirteen render modes (one per material,
// deciding in which pass a subset is drawn), the 32-byte model vertex, the
// draw subset and the bounding box.

#include <array>
#include <cstdint>
#include <vector>

#include "render/device_types.h"
#include "render/math.h"

class CMaterial;

namespace model {

enum class RenderMode : std::uint32_t {
  Opaque = 0,
  AlphaFirst = 1,
  Alpha = 2,
  AlphaLast = 3,
  Reflective = 4,
  ReflectiveOwnCube = 5,
  SelfIllumOnly = 6,
  FilterOnly = 7,
  NormalMapped = 8,
  ReflectiveImage = 9,
  ReflectiveLast = 10,
  ReflectiveOwnCubeLast = 11,
  ReflectiveImageLast = 12,
};
constexpr std::size_t kRenderModeCount = 13;

// "Opaque", "AlphaFirst", ... ("?" for a value outside the table).
const char* RenderModeName(RenderMode mode);

// Position, normal and one texture coordinate pair.
struct ModelVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(ModelVertex) == 32);
constexpr std::uint32_t kModelVertexFormat = render::fvf::kXYZ | render::fvf::kNormal | render::fvf::kTex1;

// The lighting colours of a subset whose material record gives none (a file
// without materials): white.
inline render::Material DefaultLighting() {
  render::Material m;
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {1, 1, 1, 1};
  return m;
}

// All geometry of a model shares one buffer of 16-bit indices.
constexpr std::size_t kMaxModelVertices = 65536;

// An axis-aligned box; `empty` until the first point is added.
struct BoundingBox {
  render::Vec3 min{0, 0, 0};
  render::Vec3 max{0, 0, 0};
  bool empty = true;

  void Add(render::Vec3 p);
  render::Vec3 Centre() const { return (min + max) * 0.5f; }
  // Half the diagonal (0 for an empty box).
  float Radius() const;
};

// One draw call's worth of triangles with one material.
struct ModelSubset {
  bool visible = true;
  CMaterial* material = nullptr; // one reference held while the model lives
  // The material record's own lighting colours: materials with the same
  // images share one CMaterial, but each record keeps its colours.
  render::Material lighting = DefaultLighting();
  RenderMode mode = RenderMode::Opaque;
  bool twoSided = false;
  std::uint32_t firstIndex = 0;
  std::uint32_t triangleCount = 0;
  std::uint32_t minVertex = 0; // lowest and highest vertex index used
  std::uint32_t maxVertex = 0;
  BoundingBox box;
  std::uint32_t materialIndex = 0; // the material record it came from
};

// The subsets of each render mode, as indices into the subset list.
using RenderBuckets = std::array<std::vector<std::uint32_t>, kRenderModeCount>;

} // namespace model
