/*
 * Samples keyframed position, rotation and scale tracks at a tick and composes them into a local
 * transform. Bracket locates the surrounding keys for any track. Positions blend linearly,
 * rotations by Slerp on normalised quaternions, and an empty track yields its rest value.
 */
#include "exporters/hosts/memory/node_animation.h"

#include <algorithm>
#include <cmath>

namespace exporters::memory {

namespace {

// The keys around `t`: the index of the last key at or before t (or 0) and
// the blend factor towards the next one.
template <class T>
std::pair<std::size_t, float> Bracket(const AnimTrack<T>& track, double t) {
  // Callers must pass a non-empty track. With keys at 0, 10 and 20 and t = 15, upper_bound finds
  // the key at 20, so i = 1 and s = (15 − 10) / 10 = 0.5. At t = 10 the result is i = 1, s = 0.
  const auto& keys = track.keys;
  if (t <= keys.front().tick) return {0, 0.0f};
  if (t >= keys.back().tick) return {keys.size() - 1, 0.0f};
  auto next = std::upper_bound(keys.begin(), keys.end(), t,
                               [](double value, const AnimKey<T>& key) { return value < key.tick; });
  std::size_t i = static_cast<std::size_t>(next - keys.begin()) - 1;
  if (track.interpolation == KeyInterpolation::Step) return {i, 0.0f};
  double span = keys[i + 1].tick - keys[i].tick;
  float s = span > 0.0 ? static_cast<float>((t - keys[i].tick) / span) : 0.0f;
  return {i, s};
}

Quat Normalized(Quat q) {
  float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(length > 0.0f) || !std::isfinite(length)) return Quat{};
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

} // namespace

Quat Slerp(Quat a, Quat b, float s) {
  float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and −q are the same rotation, so flipping b when the dot product is negative makes the blend
  // take the shorter arc.
  if (cosine < 0.0f) {
    cosine = -cosine;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float wa = 1.0f - s, wb = s;
  // Nearly parallel inputs keep the linear weights, which avoids dividing by a near-zero sine.
  if (cosine < 0.9995f) {
    float angle = std::acos(std::min(cosine, 1.0f));
    float sine = std::sin(angle);
    wa = std::sin((1.0f - s) * angle) / sine;
    wb = std::sin(s * angle) / sine;
  }
  return Normalized({wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w});
}

Point3 SamplePosition(const AnimTrack<Point3>& track, double t, Point3 rest) {
  if (track.keys.empty()) return rest;
  auto [i, s] = Bracket(track, t);
  // A zero factor also covers the last key, so keys[i + 1] is never read past the end.
  if (s == 0.0f) return track.keys[i].value;
  Point3 a = track.keys[i].value, b = track.keys[i + 1].value;
  return a + (b - a) * s;
}

Quat SampleRotation(const AnimTrack<Quat>& track, double t, Quat rest) {
  if (track.keys.empty()) return Normalized(rest);
  auto [i, s] = Bracket(track, t);
  if (s == 0.0f) return Normalized(track.keys[i].value);
  return Slerp(Normalized(track.keys[i].value), Normalized(track.keys[i + 1].value), s);
}

Matrix3 NodeAnimation::Evaluate(double t) const {
  Point3 p = SamplePosition(position, t, restPosition);
  Quat q = SampleRotation(rotation, t, restRotation);
  Point3 s = SamplePosition(scale, t, restScale);
  return Matrix3::Scale(s) * QuatToMatrix(q) * Matrix3::Translation(p) * post;
}

} // namespace exporters::memory
