#pragma once
// CameraPath: a spline of the scene file that a camera can fly along. The
// points are Catmull-Rom interpolated and the path is parameterised by the
// distance along its straight segments.

#include "render/math.h"

#include <vector>

class CameraPath {
public:
  CameraPath() = default;
  // `points` are relative to `origin`.
  CameraPath(render::Vec3 origin, std::vector<render::Vec3> points, bool closed);

  // The position at distance s along the path. s wraps into [0, length]
  // (fmod, so any finite s costs the same); s = length gives the last point
  // (also on a closed path), a path of length 0 its origin and a non-finite
  // s the first point.
  render::Vec3 Evaluate(float s) const;

  float Length() const { return length_; }
  bool Closed() const { return closed_; }
  render::Vec3 Origin() const { return origin_; }
  const std::vector<render::Vec3>& Points() const { return points_; }
  const std::vector<float>& Distances() const { return distances_; }

private:
  render::Vec3 Point(long index) const;

  render::Vec3 origin_;
  std::vector<render::Vec3> points_;
  std::vector<float> distances_; // cumulative, the first 0
  float length_ = 0.0f;
  bool closed_ = false;
};
