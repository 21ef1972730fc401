#pragma once
// CCamera: an eye, a target and an up direction with a vertical field of
// view, seen through a left-handed perspective whose depth runs 0..1 from
// NEARCLIP to FARCLIP. Each Update derives the view and projection
// matrices, the camera-facing basis and the view volume in world space
// (corners, planes and their bounding box) for cheap culling.

#include "render/math.h"

#include <array>

class CSettings;

class CCamera {
public:
  // Aspect modes: the screen's own (width / height), or half its width for a
  // split view.
  static constexpr int kAspectScreen = 3;

  // Sets the defaults (eye (0, 1, -1), target the origin, up +y) and updates
  // once.
  explicit CCamera(const CSettings& settings);

  // Recomputes projection, view, basis and view volume from the current eye,
  // target, up and settings. dt is not used otherwise.
  void Update(float dt = 0.0f);

  // 0 outside, 1 completely inside, 2 partly inside; tested against the
  // view volume's bounding box only, so a sphere near the frustum but outside
  // it still counts as visible.
  int SphereVisibility(render::Vec3 centre, float radius) const;

  render::Vec3 eye{0.0f, 1.0f, -1.0f};
  render::Vec3 target{0.0f, 0.0f, 0.0f};
  render::Vec3 up{0.0f, 1.0f, 0.0f};
  // Degrees; 0 uses the FOV setting.
  float fieldOfView = 0.0f;
  int aspectMode = kAspectScreen;

  const render::Matrix& View() const { return view_; }
  const render::Matrix& Projection() const { return projection_; }
  // The view matrix transposed without its translation: rows are the
  // camera's right, up and forward axes in world space.
  const render::Matrix& Basis() const { return basis_; }
  float Aspect() const { return aspect_; }
  float Near() const { return near_; }
  float Far() const { return far_; }
  float FovRadians() const { return fovRadians_; }
  const std::array<render::Vec3, 8>& Corners() const { return corners_; }
  // near, far, left, right, top, bottom as (normal, d) with the normal
  // pointing into the volume.
  const std::array<render::Vec4, 6>& Planes() const { return planes_; }
  render::Vec3 BoxMin() const { return boxMin_; }
  render::Vec3 BoxMax() const { return boxMax_; }

private:
  void UpdateProjection();
  void UpdateViewVolume();

  const CSettings& settings_;
  render::Matrix view_;
  render::Matrix projection_;
  render::Matrix basis_;
  float aspect_ = 1.0f;
  float near_ = 1.0f;
  float far_ = 1000.0f;
  float fovRadians_ = 1.0f;
  std::array<render::Vec3, 8> corners_{};
  std::array<render::Vec4, 6> planes_{};
  render::Vec3 boxMin_{};
  render::Vec3 boxMax_{};
};
