/*
 * Builds a collision mesh from queued triangles. AddTriangle stores position indices. Build then
 * welds positions whose coordinates are bit-identical into shared points, and writes per-triangle
 * point indices, unit normals and boxes. Last, it releases the queued corners. Every AddTriangle
 * must come before Build; calling Build again without new triangles leaves every list empty,
 * because corners_ is gone.
 */
#include "model/collision_mesh.h"

#include <cstring>
#include <unordered_map>

namespace model {
namespace {

struct PointKey {
  std::uint32_t x, y, z;
  bool operator==(const PointKey&) const = default;
};

struct PointKeyHash {
  std::size_t operator()(const PointKey& k) const {
    // Grid-like coordinates share many bits; mix them fully.
    std::uint64_t h = (std::uint64_t{k.x} << 32 | k.y) ^ (std::uint64_t{k.z} * 0x9E3779B97F4A7C15ull);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<std::size_t>(h);
  }
};

// Welding compares these raw patterns, so two positions merge only when all three coordinates
// match bit for bit; values that differ by rounding stay separate points.
std::uint32_t Bits(float v) {
  if (v == 0.0f) v = 0.0f; // -0 and +0 are the same point
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

} // namespace

void CollisionMesh::Clear() { *this = CollisionMesh(); }

void CollisionMesh::Build(const std::vector<render::Vec3>& positions) {
  points_.clear();
  triangles_.clear();
  normals_.clear();
  boxes_.clear();
  bounds_ = {};
  // Each position is welded once; its triangles reuse the result.
  constexpr std::uint32_t kUnseen = 0xFFFFFFFFu;
  std::vector<std::uint32_t> pointOf(positions.size(), kUnseen);
  std::unordered_map<PointKey, std::uint32_t, PointKeyHash> welded;
  welded.reserve(positions.size());
  triangles_.reserve(corners_.size());
  normals_.reserve(corners_.size());
  boxes_.reserve(corners_.size());
  for (const auto& corners : corners_) {
    // A triangle with any out-of-range corner is skipped whole. Triangles, Normals and Boxes
    // therefore keep equal lengths but can be shorter than the number of AddTriangle calls.
    if (corners[0] >= positions.size() || corners[1] >= positions.size() || corners[2] >= positions.size()) continue;
    std::array<std::uint32_t, 3> triangle{};
    BoundingBox box;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t index = corners[k];
      const render::Vec3 p = positions[index];
      if (pointOf[index] == kUnseen) {
        const PointKey key{Bits(p.x), Bits(p.y), Bits(p.z)};
        // try_emplace offers the next free point index; if an identical point already exists, the
        // existing index comes back and nothing is added, so points_ and bounds_ grow only with
        // new points.
        auto [it, added] = welded.try_emplace(key, static_cast<std::uint32_t>(points_.size()));
        if (added) {
          points_.push_back(p);
          bounds_.Add(p);
        }
        pointOf[index] = it->second;
      }
      triangle[k] = pointOf[index];
      box.Add(p);
    }
    const render::Vec3 a = positions[corners[0]], b = positions[corners[1]], c = positions[corners[2]];
    triangles_.push_back(triangle);
    // The normal is the cross product of the two edges leaving corner a, so swapping any two
    // corners flips its direction.
    normals_.push_back(render::Normalize(render::Cross(b - a, c - a)));
    boxes_.push_back(box);
  }
  corners_.clear();
  corners_.shrink_to_fit();
}

} // namespace model
