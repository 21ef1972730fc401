/*
 * Builds the camera's matrices and its world-space view volume from the public eye, target, up and
 * field of view, plus the screen size, FOV and clip settings. Update must run after any change to
 * those inputs. It recomputes the projection first, then the view and its rotation-only transpose.
 * Then it inverts view times projection to find the eight frustum corners, six planes and their
 * bounding box, which SphereVisibility tests against.
 */
#include "scene/camera.h"

#include "settings/settings.h"

#include <algorithm>
#include <cmath>

using render::Matrix;
using render::Vec3;
using render::Vec4;

namespace {

// The plane through a, b, c with its normal along (b - a) x (c - a).
Vec4 PlaneFrom(Vec3 a, Vec3 b, Vec3 c) {
  // d is chosen so that n·a + d = 0; a point p is on the normal's side when n·p + d > 0.
  Vec3 n = render::Normalize(render::Cross(b - a, c - a));
  return {n.x, n.y, n.z, -render::Dot(n, a)};
}

} // namespace

CCamera::CCamera(const CSettings& settings) : settings_(settings) { Update(); }

void CCamera::Update(float) {
  UpdateProjection();
  view_ = render::LookAtLH(eye, target, up);
  basis_ = render::Transpose(view_);
  // Clearing the translation row and column leaves only the rotation, so Basis turns axes without
  // moving them.
  for (int i = 0; i < 3; ++i) {
    basis_.m[3][i] = 0.0f;
    basis_.m[i][3] = 0.0f;
  }
  basis_.m[3][3] = 1.0f;
  UpdateViewVolume();
}

void CCamera::UpdateProjection() {
  float width = static_cast<float>(settings_.GetInt(SettingId::SCREENWIDTH));
  float height = static_cast<float>(settings_.GetInt(SettingId::SCREENHEIGHT));
  if (height <= 0.0f) height = 1.0f;
  // Any mode other than kAspectScreen halves the width: 1280 by 720 gives 0.889 instead of 1.778.
  aspect_ = aspectMode == kAspectScreen ? width / height : width * 0.5f / height;
  // This also catches NaN, because NaN > 0 is false.
  if (!(aspect_ > 0.0f)) aspect_ = 1.0f;
  float degrees = fieldOfView != 0.0f ? fieldOfView : settings_.GetFloat(FloatSettingId::FOV);
  fovRadians_ = degrees * render::kPi / 180.0f;
  near_ = settings_.GetFloat(FloatSettingId::NEARCLIP);
  far_ = settings_.GetFloat(FloatSettingId::FARCLIP);

  // c is the cotangent of half the field of view: 60 degrees gives 1.732. q maps z = near to depth
  // 0 and z = far to depth 1 after the divide by w = z.
  float c = std::cos(fovRadians_ / 2.0f) / std::sin(fovRadians_ / 2.0f);
  float q = far_ / (far_ - near_);
  projection_ = Matrix{};
  projection_.m[0][0] = c / aspect_;
  projection_.m[1][1] = c;
  projection_.m[2][2] = q;
  projection_.m[2][3] = 1.0f;
  projection_.m[3][2] = -near_ * q;
  projection_.m[3][3] = 0.0f;
}

void CCamera::UpdateViewVolume() {
  Matrix inverse;
  if (!render::Inverse(view_ * projection_, inverse)) {
    // A degenerate camera (eye on its target, or near equal to far) sees
    // nothing in particular: a box around the eye keeps culling harmless.
    corners_.fill(eye);
    planes_.fill({0.0f, 0.0f, 0.0f, 0.0f});
    boxMin_ = eye - Vec3{far_, far_, far_};
    boxMax_ = eye + Vec3{far_, far_, far_};
    return;
  }
  // Corner k: x = bit 0, y = bit 1, z = bit 2 of k (-1/+1, -1/+1, 0/1).
  for (int k = 0; k < 8; ++k) {
    // For example, k = 5 (bits 0 and 2) is (+1, -1, 1), the far corner at bottom right.
    Vec3 clip{(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : 0.0f};
    corners_[static_cast<std::size_t>(k)] = render::TransformCoord(clip, inverse);
  }
  const auto& c = corners_;
  planes_[0] = PlaneFrom(c[0], c[1], c[2]); // near
  planes_[1] = PlaneFrom(c[6], c[7], c[5]); // far
  planes_[2] = PlaneFrom(c[2], c[6], c[4]); // left
  planes_[3] = PlaneFrom(c[7], c[3], c[5]); // right
  planes_[4] = PlaneFrom(c[2], c[3], c[6]); // top
  planes_[5] = PlaneFrom(c[1], c[0], c[4]); // bottom
  boxMin_ = boxMax_ = c[0];
  for (const Vec3& p : c) {
    boxMin_ = {std::min(boxMin_.x, p.x), std::min(boxMin_.y, p.y), std::min(boxMin_.z, p.z)};
    boxMax_ = {std::max(boxMax_.x, p.x), std::max(boxMax_.y, p.y), std::max(boxMax_.z, p.z)};
  }
}

int CCamera::SphereVisibility(Vec3 centre, float radius) const {
  const float lo[3] = {boxMin_.x, boxMin_.y, boxMin_.z};
  const float hi[3] = {boxMax_.x, boxMax_.y, boxMax_.z};
  const float p[3] = {centre.x, centre.y, centre.z};
  bool inside = true;
  for (int axis = 0; axis < 3; ++axis) {
    // An axis on which the sphere lies wholly beyond the box rejects it at once; straddling a face
    // on any axis makes the result partial.
    if (p[axis] + radius < lo[axis] || p[axis] - radius > hi[axis]) return 0;
    if (p[axis] - radius < lo[axis] || p[axis] + radius > hi[axis]) inside = false;
  }
  return inside ? 1 : 2;
}
