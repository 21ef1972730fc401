#pragma once
// Keyframed node transforms for the in-memory host: position, rotation and
// scale tracks evaluated at any tick with step or linear interpolation
// (spherical for rotations). A track without keys holds the node's rest
// value.

#include "exporters/common/host.h"

#include <vector>

namespace exporters::memory {

enum class KeyInterpolation {
  Step,
  Linear
};

template <class T>
struct AnimKey {
  double tick = 0.0; // host ticks
  T value;
};

template <class T>
struct AnimTrack {
  std::vector<AnimKey<T>> keys; // ascending ticks
  KeyInterpolation interpolation = KeyInterpolation::Linear;
};

struct NodeAnimation {
  AnimTrack<Point3> position;
  AnimTrack<Quat> rotation;
  AnimTrack<Point3> scale;
  // Values of the tracks without keys.
  Point3 restPosition;
  Quat restRotation;
  Point3 restScale{1, 1, 1};
  // Applied after the animated local transform (the host's axis change of
  // a top-level node).
  Matrix3 post;

  // The node's local transform at tick `t`: scale × rotation × translation
  // × post (row-vector convention). Before the first key a track holds its
  // first value, after the last its last.
  Matrix3 Evaluate(double t) const;
};

Point3 SamplePosition(const AnimTrack<Point3>& track, double t, Point3 rest);
Quat SampleRotation(const AnimTrack<Quat>& track, double t, Quat rest);
// Spherical linear interpolation along the shorter arc.
Quat Slerp(Quat a, Quat b, float s);

} // namespace exporters::memory
