/*
 * Stores the path's points with the running distance to each, then maps a distance along the path
 * to a point on a Catmull-Rom curve. Evaluate finds the segment whose start distance is the last
 * one below s and turns the distance into that segment into a fraction of its chord length. It
 * then blends the four surrounding points, which Point supplies wrapped for a closed path or
 * clamped to the ends for an open one.
 */
#include "scene/camera_path.h"

#include <cmath>

using render::Vec3;

namespace {

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  // This is uniform Catmull-Rom: t = 0 gives p1 and t = 1 gives p2, with tangents (p2 - p0)/2 and
  // (p3 - p1)/2.
  return ((p1 * 2.0f) + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

} // namespace

CameraPath::CameraPath(Vec3 origin, std::vector<Vec3> points, bool closed)
    : origin_(origin), points_(std::move(points)), closed_(closed) {
  distances_.reserve(points_.size());
  float total = 0.0f;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    if (i > 0) total += render::Length(points_[i] - points_[i - 1]);
    distances_.push_back(total);
  }
  // A closed path adds the segment from the last point back to the first, so its length exceeds
  // the last cumulative distance.
  if (closed_ && points_.size() > 1) total += render::Length(points_.front() - points_.back());
  length_ = std::isfinite(total) ? total : 0.0f;
}

Vec3 CameraPath::Point(long index) const {
  const long count = static_cast<long>(points_.size());
  if (closed_) {
    index %= count;
    if (index < 0) index += count;
  } else {
    // Open ends repeat the end point, so the first and last segments get a clamped neighbour.
    index = index < 0 ? 0 : index >= count ? count - 1 : index;
  }
  return points_[static_cast<std::size_t>(index)];
}

Vec3 CameraPath::Evaluate(float s) const {
  if (points_.empty() || !(length_ > 0.0f)) return origin_;
  if (!std::isfinite(s)) s = 0.0f;
  // One fmod instead of adding or subtracting the length until s fits: a
  // huge parameter (a long song on a short path) costs no more than a small one.
  if (s < 0.0f || s > length_) {
    s = std::fmod(s, length_);
    if (s < 0.0f) s += length_;
  }
  if (s == length_) return origin_ + points_.back();
  if (s == 0.0f) return origin_ + points_.front();

  long i = 0;
  // This is a linear scan, and i ends as the last k whose distance is below s. Because s is above
  // 0 here and the first distance is 0, a segment is always found.
  for (std::size_t k = 0; k < distances_.size(); ++k) {
    if (distances_[k] < s) i = static_cast<long>(k);
  }
  const float start = distances_[static_cast<std::size_t>(i)];
  const bool last = static_cast<std::size_t>(i) + 1 >= distances_.size();
  // On a closed path the last point's segment runs to length_. Example: distances {0, 3, 7} and
  // length 12 give the segment 7..12, and s = 9.5 gives t = 0.5 between the last point and the
  // first.
  float end = last ? length_ : distances_[static_cast<std::size_t>(i) + 1];
  float span = end - start;
  if (span < 0.0f) span += length_;
  float offset = s - start;
  if (offset < 0.0f) offset += length_;
  const float t = span > 0.0f ? offset / span : 0.0f;
  return origin_ + CatmullRom(Point(i - 1), Point(i), Point(i + 1), Point(i + 2), t);
}
