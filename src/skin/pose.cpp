/*
 * Stores and blends poses slot by slot. Each slot's matrix, quaternion and translation are kept in
 * step, so Blend can interpolate the separate parts and rebuild the matrices with ComposeMatrix.
 */
#include "skin/pose.h"

#include <utility>

namespace skin {

render::Matrix ComposeMatrix(const render::Quaternion& rotation, const render::Vec3& translation) {
  render::Matrix m = render::RotationQuaternion(rotation);
  // Only the first three entries of row 3 are overwritten; m[3][3] and the rotation block stay as
  // RotationQuaternion built them.
  m.m[3][0] = translation.x;
  m.m[3][1] = translation.y;
  m.m[3][2] = translation.z;
  return m;
}

void Pose::Resize(std::size_t slots) {
  matrices_.assign(slots, render::Matrix::Identity());
  rotations_.assign(slots, render::Quaternion{});
  translations_.assign(slots, render::Vec3{});
}

void Pose::SetSlot(std::size_t slot, const render::Matrix& m) {
  if (slot >= matrices_.size()) return;
  matrices_[slot] = m;
  translations_[slot] = {m.m[3][0], m.m[3][1], m.m[3][2]};
  // Normalized so that the Slerp in Blend always starts from unit quaternions.
  rotations_[slot] = render::Normalize(render::QuaternionRotationMatrix(m));
}

void Pose::Blend(const Pose& a, const Pose& b, float t) {
  // Blending into one of the inputs would let Resize wipe it before it is read, so the result is
  // built in a temporary and then moved in.
  if (this == &a || this == &b) {
    Pose blended;
    blended.Blend(a, b, t);
    *this = std::move(blended);
    return;
  }
  // The result has a's slot count: slots that only a has are copied from a unchanged, and any
  // extra slots of b are dropped.
  Resize(a.Size());
  for (std::size_t i = 0; i < a.Size(); ++i) {
    if (i >= b.Size()) {
      matrices_[i] = a.matrices_[i];
      rotations_[i] = a.rotations_[i];
      translations_[i] = a.translations_[i];
      continue;
    }
    rotations_[i] = render::Slerp(a.rotations_[i], b.rotations_[i], t);
    // Example: t = 0.25, a.x = 2 and b.x = 6 give 2 + 4 * 0.25 = 3.
    translations_[i] = a.translations_[i] + (b.translations_[i] - a.translations_[i]) * t;
    matrices_[i] = ComposeMatrix(rotations_[i], translations_[i]);
  }
}

} // namespace skin
