#pragma once
// The collision mesh of a model: the triangles of its collideable materials
// as welded points, with a unit normal and a bounding box per triangle and
// one over all of them. It is never drawn.

#include <array>
#include <cstdint>
#include <vector>

#include "model/render_mode.h"
#include "render/math.h"

namespace model {

class CollisionMesh {
public:
  // Adds one triangle by the indices of its corners in a position list.
  void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { corners_.push_back({a, b, c}); }
  // Welds identical points of `positions` used by the triangles and computes
  // normals and boxes. Triangles with an index outside the list are dropped.
  void Build(const std::vector<render::Vec3>& positions);
  void Clear();

  const std::vector<render::Vec3>& Points() const { return points_; }
  const std::vector<std::array<std::uint32_t, 3>>& Triangles() const { return triangles_; }
  const std::vector<render::Vec3>& Normals() const { return normals_; }
  const std::vector<BoundingBox>& Boxes() const { return boxes_; }
  const BoundingBox& Bounds() const { return bounds_; }

private:
  std::vector<std::array<std::uint32_t, 3>> corners_; // position indices until Build
  std::vector<render::Vec3> points_;
  std::vector<std::array<std::uint32_t, 3>> triangles_;
  std::vector<render::Vec3> normals_;
  std::vector<BoundingBox> boxes_;
  BoundingBox bounds_;
};

} // namespace model
