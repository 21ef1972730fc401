#pragma once
// The drawable geometry shared by static and morph models: one vertex buffer
// of 32-byte vertices, one 16-bit index buffer of triangle lists, the draw
// subsets (one per material) and the thirteen render buckets.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/model_materials.h"
#include "model/render_mode.h"
#include "render/device.h"

class CRefManager;

namespace model {

// A triangle of vertex indices with its (already clamped) material index.
struct IndexedTriangle {
  std::array<std::uint32_t, 3> v{};
  std::uint32_t material = 0;
};

// Subsets and the index list they draw from.
struct SubsetLayout {
  std::vector<ModelSubset> subsets;
  std::vector<std::uint32_t> indices;
};

// One subset per material some triangle uses, in material index order: its
// triangles in the given order, then, for a two-sided material, every one of
// them again with the reverse winding. The subset takes the material's mode,
// a reference to its CMaterial (through `resources`), and is hidden when the
// material is invisible. Index ranges and boxes are filled by FinishSubsets.
SubsetLayout LayOutSubsets(const std::vector<IndexedTriangle>& triangles, const std::vector<LoadedMaterial>& materials,
                           CRefManager* resources);

// Renumbers the vertices in the order the index list first uses them and
// drops the ones it never uses, so each subset reads a compact vertex range.
void OrderVerticesByFirstUse(std::vector<ModelVertex>& vertices, std::vector<std::uint32_t>& indices);

// Lowest and highest vertex and the bounding box of every subset.
void FinishSubsets(std::vector<ModelSubset>& subsets, const std::vector<std::uint32_t>& indices,
                   const std::vector<ModelVertex>& vertices);

class ModelGeometry {
public:
  ModelGeometry() = default;
  ModelGeometry(const ModelGeometry&) = delete;
  ModelGeometry& operator=(const ModelGeometry&) = delete;

  // Creates the buffers and fills them; false when the device refuses a
  // buffer or there are more vertices than 16-bit indices reach.
  bool Upload(render::Device& device, const std::vector<ModelVertex>& vertices,
              const std::vector<std::uint32_t>& indices);
  // Rewrites every vertex (morph refresh).
  bool WriteVertices(const ModelVertex* vertices, std::size_t count);
  // Puts every subset into the bucket of its render mode.
  void FillBuckets();
  // Drops the subsets' material references.
  void ReleaseMaterials(CRefManager* resources);
  // Releases the materials, subsets, buckets and buffers: back to empty.
  void Clear(CRefManager* resources);

  bool HasReflectiveSubsets() const {
    return !buckets[static_cast<std::size_t>(RenderMode::Reflective)].empty() ||
           !buckets[static_cast<std::size_t>(RenderMode::ReflectiveLast)].empty();
  }
  bool Drawable() const { return vertexBuffer && indexBuffer; }

  std::vector<ModelSubset> subsets;
  RenderBuckets buckets;
  std::unique_ptr<render::VertexBuffer> vertexBuffer;
  std::unique_ptr<render::IndexBuffer> indexBuffer;
  std::uint32_t vertexCount = 0;
  std::uint32_t indexCount = 0;
};

} // namespace model
