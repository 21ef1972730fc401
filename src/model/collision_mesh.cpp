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
    return (std::size_t{k.x} * 73856093u) ^ (std::size_t{k.y} * 19349663u) ^ (std::size_t{k.z} * 83492791u);
  }
};

std::uint32_t Bits(float v) {
  if (v == 0.0f) v = 0.0f;  // -0 and +0 are the same point
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

} // namespace

void CollisionMesh::AddTriangle(render::Vec3 a, render::Vec3 b, render::Vec3 c) {
  corners_.insert(corners_.end(), {a, b, c});
}

void CollisionMesh::Clear() { *this = CollisionMesh(); }

void CollisionMesh::Build() {
  points_.clear();
  triangles_.clear();
  normals_.clear();
  boxes_.clear();
  bounds_ = {};
  std::unordered_map<PointKey, std::uint32_t, PointKeyHash> welded;
  welded.reserve(corners_.size());
  const std::size_t triangleCount = corners_.size() / 3;
  triangles_.reserve(triangleCount);
  for (std::size_t t = 0; t < triangleCount; ++t) {
    std::array<std::uint32_t, 3> triangle{};
    BoundingBox box;
    for (std::size_t k = 0; k < 3; ++k) {
      const render::Vec3 p = corners_[t * 3 + k];
      const PointKey key{Bits(p.x), Bits(p.y), Bits(p.z)};
      auto [it, added] = welded.try_emplace(key, static_cast<std::uint32_t>(points_.size()));
      if (added) points_.push_back(p);
      triangle[k] = it->second;
      box.Add(p);
      bounds_.Add(p);
    }
    const render::Vec3 a = corners_[t * 3], b = corners_[t * 3 + 1], c = corners_[t * 3 + 2];
    triangles_.push_back(triangle);
    normals_.push_back(render::Normalize(render::Cross(b - a, c - a)));
    boxes_.push_back(box);
  }
  corners_.clear();
  corners_.shrink_to_fit();
}

} // namespace model
