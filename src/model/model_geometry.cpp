/*
 * Builds a model's device geometry. LayOutSubsets groups triangles into one index range per
 * material, and OrderVerticesByFirstUse renumbers the vertices against those indices.
 * FinishSubsets then derives each subset's vertex range and box from the final indices, and
 * ModelGeometry uploads vertices and indices to device buffers and sorts subsets into buckets by
 * render mode. FinishSubsets must see the renumbered indices, or its ranges refer to the old
 * numbering. Subsets hold CMaterial references taken from a CRefManager, which ReleaseMaterials or
 * Clear give back.
 */
#include "model/model_geometry.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "render/material.h"
#include "render/ref_manager.h"

namespace model {

// Triangles whose material index has no entry are dropped. Example: t0 on material 1, t1 on
// material 0, t2 on material 1, with material 1 two-sided. Subset 0 holds t1 (firstIndex 0, 1
// triangle); subset 1 holds t0 and t2, then both reversed (firstIndex 3, 4 triangles).
SubsetLayout LayOutSubsets(const std::vector<IndexedTriangle>& triangles, const std::vector<LoadedMaterial>& materials,
                           CRefManager* resources) {
  // Triangles per material, in the order given.
  std::vector<std::vector<std::uint32_t>> byMaterial(materials.size());
  for (std::uint32_t t = 0; t < triangles.size(); ++t) {
    const std::uint32_t material = triangles[t].material;
    if (material < byMaterial.size()) byMaterial[material].push_back(t);
  }
  SubsetLayout layout;
  for (std::uint32_t m = 0; m < byMaterial.size(); ++m) {
    const std::vector<std::uint32_t>& own = byMaterial[m];
    // Materials no triangle uses get no subset; materialIndex keeps the link to the material list.
    if (own.empty()) continue;
    const LoadedMaterial& material = materials[m];
    ModelSubset subset;
    subset.materialIndex = m;
    subset.mode = material.mode;
    subset.twoSided = material.twoSided;
    subset.visible = material.visible;
    subset.lighting = material.lighting;
    // A reference is taken only when both the material and the manager exist.
    if (material.material && resources) subset.material = resources->AddMaterialRef(material.material);
    subset.firstIndex = static_cast<std::uint32_t>(layout.indices.size());
    for (std::uint32_t t : own) {
      const auto& v = triangles[t].v;
      layout.indices.insert(layout.indices.end(), {v[0], v[1], v[2]});
    }
    if (material.twoSided) {
      for (std::uint32_t t : own) {
        const auto& v = triangles[t].v;
        // Swapping the first and last vertex reverses the winding.
        layout.indices.insert(layout.indices.end(), {v[2], v[1], v[0]});
      }
    }
    // Counts everything this subset appended, reversed copies included.
    subset.triangleCount = static_cast<std::uint32_t>((layout.indices.size() - subset.firstIndex) / 3);
    layout.subsets.push_back(subset);
  }
  return layout;
}

// Example: five vertices and indices 3, 1, 3, 4 become 0, 1, 0, 2 with vertices v3, v1, v4, and v0
// and v2 are dropped. An index past the vertex list is set to 0 without remapping.
void OrderVerticesByFirstUse(std::vector<ModelVertex>& vertices, std::vector<std::uint32_t>& indices) {
  constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> remap(vertices.size(), kUnused);
  std::vector<ModelVertex> ordered;
  ordered.reserve(vertices.size());
  for (std::uint32_t& index : indices) {
    if (index >= vertices.size()) {
      index = 0;
      continue;
    }
    if (remap[index] == kUnused) {
      remap[index] = static_cast<std::uint32_t>(ordered.size());
      ordered.push_back(vertices[index]);
    }
    index = remap[index];
  }
  vertices.swap(ordered);
}

void FinishSubsets(std::vector<ModelSubset>& subsets, const std::vector<std::uint32_t>& indices,
                   const std::vector<ModelVertex>& vertices) {
  for (ModelSubset& subset : subsets) {
    subset.box = {};
    std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max(), highest = 0;
    // The range end is clamped to the index list, and indices past the vertex list are skipped. A
    // subset that adds no vertex keeps an empty box and the range 0 to 0.
    const std::size_t end =
        std::min<std::size_t>(indices.size(), subset.firstIndex + std::size_t{subset.triangleCount} * 3);
    for (std::size_t i = subset.firstIndex; i < end; ++i) {
      const std::uint32_t index = indices[i];
      if (index >= vertices.size()) continue;
      lowest = std::min(lowest, index);
      highest = std::max(highest, index);
      subset.box.Add({vertices[index].x, vertices[index].y, vertices[index].z});
    }
    subset.minVertex = subset.box.empty ? 0 : lowest;
    subset.maxVertex = subset.box.empty ? 0 : highest;
  }
}

bool ModelGeometry::Upload(render::Device& device, const std::vector<ModelVertex>& vertices,
                           const std::vector<std::uint32_t>& indices) {
  // Buffers and counts are cleared first, so any failure leaves the geometry not Drawable. The new
  // buffers replace the members only after both are filled.
  vertexBuffer.reset();
  indexBuffer.reset();
  vertexCount = indexCount = 0;
  if (vertices.empty() || indices.empty()) return false;
  if (vertices.size() > kMaxModelVertices) return false;
  const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(ModelVertex));
  auto vb = device.CreateVertexBuffer(bytes, kModelVertexFormat);
  auto ib = device.CreateIndexBuffer(static_cast<std::uint32_t>(indices.size()));
  if (!vb || !ib) return false;
  void* vertexBytes = nullptr;
  if (!vb->Lock(0, 0, &vertexBytes) || !vertexBytes) return false;
  std::memcpy(vertexBytes, vertices.data(), bytes);
  vb->Unlock();
  std::uint16_t* out = nullptr;
  if (!ib->Lock(0, 0, &out) || !out) return false;
  // Indices are narrowed to 16 bits.
  for (std::size_t i = 0; i < indices.size(); ++i) out[i] = static_cast<std::uint16_t>(indices[i]);
  ib->Unlock();
  vertexBuffer = std::move(vb);
  indexBuffer = std::move(ib);
  vertexCount = static_cast<std::uint32_t>(vertices.size());
  indexCount = static_cast<std::uint32_t>(indices.size());
  return true;
}

bool ModelGeometry::WriteVertices(const ModelVertex* vertices, std::size_t count) {
  // Writes the first count vertices from the start of the buffer; a count above the uploaded
  // vertex count is refused.
  if (!vertexBuffer || count > vertexCount) return false;
  void* bytes = nullptr;
  if (!vertexBuffer->Lock(0, 0, &bytes) || !bytes) return false;
  std::memcpy(bytes, vertices, count * sizeof(ModelVertex));
  vertexBuffer->Unlock();
  return true;
}

void ModelGeometry::FillBuckets() {
  for (auto& bucket : buckets) bucket.clear();
  for (std::uint32_t i = 0; i < subsets.size(); ++i) {
    // Each bucket lists subset indices in subset order; a mode outside the bucket range puts the
    // subset in no bucket, so DrawModel never draws it.
    const auto mode = static_cast<std::size_t>(subsets[i].mode);
    if (mode < kRenderModeCount) buckets[mode].push_back(i);
  }
}

void ModelGeometry::ReleaseMaterials(CRefManager* resources) {
  for (ModelSubset& subset : subsets) {
    if (subset.material && resources) resources->Release(subset.material);
    // The pointer is cleared even without a manager, so a later Clear never releases it twice.
    subset.material = nullptr;
  }
}

void ModelGeometry::Clear(CRefManager* resources) {
  ReleaseMaterials(resources);
  subsets.clear();
  for (auto& bucket : buckets) bucket.clear();
  vertexBuffer.reset();
  indexBuffer.reset();
  vertexCount = indexCount = 0;
}

} // namespace model
