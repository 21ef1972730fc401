#pragma once
// A pose: per slot a 4x4 matrix with its rotation as a quaternion and its
// translation. Slots follow the bone order of the animation the pose was
// made for; the matrices are model-space (world) bone transforms, so a
// blend between two poses interpolates model-space rotations and
// translations.

#include <cstddef>
#include <vector>

#include "render/math.h"

namespace skin {

class Pose {
public:
  Pose() = default;
  explicit Pose(std::size_t slots) { Resize(slots); }

  // Identity slots.
  void Resize(std::size_t slots);
  std::size_t Size() const { return matrices_.size(); }

  // Stores `m`, its translation (row 3) and its rotation as a quaternion.
  // Out-of-range slots are ignored.
  void SetSlot(std::size_t slot, const render::Matrix& m);
  // Per slot: rotation = spherical interpolation of a's and b's by t,
  // translation = a + t (b - a), matrix rebuilt from both. Slots beyond
  // either pose are taken from `a` (or are identity).
  void Blend(const Pose& a, const Pose& b, float t);
  void Copy(const Pose& from) { *this = from; }

  const render::Matrix& Matrix(std::size_t slot) const { return matrices_[slot]; }
  const render::Quaternion& Rotation(std::size_t slot) const { return rotations_[slot]; }
  const render::Vec3& Translation(std::size_t slot) const { return translations_[slot]; }
  const std::vector<render::Matrix>& Matrices() const { return matrices_; }

private:
  std::vector<render::Matrix> matrices_;
  std::vector<render::Quaternion> rotations_;
  std::vector<render::Vec3> translations_;
};

// The matrix of a rotation and a translation (translation in row 3).
render::Matrix ComposeMatrix(const render::Quaternion& rotation, const render::Vec3& translation);

} // namespace skin
