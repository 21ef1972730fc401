/*
 * Builds per-vertex lists of bone influences and blends them into skinned positions and normals.
 * Add appends to the vertex opened by the latest BeginVertex, storing offset and normal already
 * multiplied by the weight and raising the bone count when needed. SkinVertices then walks the
 * flat influence array once, using the First offsets to find where each vertex's run ends.
 */
#include "skin/skinning.h"

namespace skin {

void SkinWeights::Add(std::uint32_t bone, float weight, render::Vec3 offset, render::Vec3 normal) {
  influences_.push_back({bone, weight, offset * weight, normal * weight});
  // Widens the newest vertex's run by one, so its end offset keeps pace with influences_.
  ++first_.back();
  if (bone >= bonesUsed_) bonesUsed_ = bone + 1;
}

bool SkinVertices(const SkinWeights& weights, std::span<const render::Matrix> palette,
                  std::span<model::ModelVertex> out) {
  const std::size_t vertexCount = weights.VertexCount();
  if (palette.size() < weights.BonesUsed() || out.size() < vertexCount) return false;
  const SkinInfluence* influence = weights.Influences().data();
  const std::uint32_t* first = weights.First().data();
  const render::Matrix* matrices = palette.data();
  for (std::size_t v = 0; v < vertexCount; ++v) {
    float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
    const SkinInfluence* end = weights.Influences().data() + first[v + 1];
    // The influence pointer carries over between vertices: runs are contiguous, so each vertex
    // starts where the one before it ended.
    for (; influence != end; ++influence) {
      const auto& m = matrices[influence->bone].m;
      const render::Vec3 o = influence->weightedOffset;
      const render::Vec3 n = influence->weightedNormal;
      const float w = influence->weight;
      // The weight times the translation row supplies the weighted translation, because only the
      // offset was pre-multiplied; the normal rows below leave translation out.
      px += o.x * m[0][0] + o.y * m[1][0] + o.z * m[2][0] + w * m[3][0];
      py += o.x * m[0][1] + o.y * m[1][1] + o.z * m[2][1] + w * m[3][1];
      pz += o.x * m[0][2] + o.y * m[1][2] + o.z * m[2][2] + w * m[3][2];
      nx += n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0];
      ny += n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1];
      nz += n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2];
    }
    model::ModelVertex& vertex = out[v];
    vertex.x = px;
    vertex.y = py;
    vertex.z = pz;
    vertex.nx = nx;
    vertex.ny = ny;
    vertex.nz = nz;
  }
  return true;
}

} // namespace skin
