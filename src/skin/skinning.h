#pragma once
// Skinning on the processor: every vertex is the weighted sum of its
// influences, each an offset (and a normal) in one bone's space carried
// into model space by that bone's current matrix. Weights are used as
// stored: sums other than 1 scale the vertex towards or away from the
// origin.

#include <cstdint>
#include <span>
#include <vector>

#include "model/render_mode.h"
#include "render/math.h"

namespace skin {

// One influence, ready to be summed: the weight is already multiplied into
// the offset and the normal.
struct SkinInfluence {
  std::uint32_t bone = 0;
  float weight = 0.0f;
  render::Vec3 weightedOffset;
  render::Vec3 weightedNormal;
};
static_assert(sizeof(SkinInfluence) == 32);

// The influences of a run of vertices: those of vertex v are
// influences[first[v] .. first[v + 1]).
class SkinWeights {
public:
  SkinWeights() { first_.push_back(0); }

  // Starts the next vertex.
  void BeginVertex() { first_.push_back(first_.back()); }
  // Adds an influence to the vertex begun last.
  void Add(std::uint32_t bone, float weight, render::Vec3 offset, render::Vec3 normal);

  std::size_t VertexCount() const { return first_.size() - 1; }
  std::size_t InfluenceCount() const { return influences_.size(); }
  // One more than the highest bone an influence names (0 without any).
  std::uint32_t BonesUsed() const { return bonesUsed_; }
  const std::vector<SkinInfluence>& Influences() const { return influences_; }
  const std::vector<std::uint32_t>& First() const { return first_; }

private:
  std::vector<std::uint32_t> first_;
  std::vector<SkinInfluence> influences_;
  std::uint32_t bonesUsed_ = 0;
};

// Writes the skinned position and normal of every vertex into `out`
// (texture coordinates stay): position = sum of weight x (offset x M),
// translation included; normal = sum of weight x (normal x M) without the
// translation. `palette` holds each bone's matrix by bone number. False
// (nothing written) when the palette lacks a bone some influence names or
// `out` is shorter than the vertex count.
bool SkinVertices(const SkinWeights& weights, std::span<const render::Matrix> palette,
                  std::span<model::ModelVertex> out);

} // namespace skin
