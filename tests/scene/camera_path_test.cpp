#include "scene/camera_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using render::Vec3;

void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A square of side 2.5 (length 10 when closed, 7.5 open) around an origin.
CameraPath Square(bool closed) {
  return CameraPath({100, 0, 0}, {{0, 0, 0}, {2.5f, 0, 0}, {2.5f, 0, 2.5f}, {0, 0, 2.5f}}, closed);
}

TEST(CameraPathTest, LengthsAndKnots) {
  EXPECT_FLOAT_EQ(Square(true).Length(), 10.0f);
  EXPECT_FLOAT_EQ(Square(false).Length(), 7.5f);
  // The curve passes through every knot at its cumulative distance.
  for (bool closed : {false, true}) {
    const CameraPath path = Square(closed);
    for (std::size_t i = 0; i < path.Points().size(); ++i)
      ExpectNear(path.Evaluate(path.Distances()[i]), path.Origin() + path.Points()[i]);
  }
}

TEST(CameraPathTest, ParameterWraps) {
  const CameraPath closed = Square(true);
  struct Case {
    float s, same;
  };
  for (const Case& c : {Case{-1.0f, 9.0f}, Case{13.0f, 3.0f}, Case{-21.5f, 8.5f}, Case{1.0e6f + 4.0f, 4.0f}}) {
    SCOPED_TRACE(c.s);
    ExpectNear(closed.Evaluate(c.s), closed.Evaluate(c.same), 2e-2f);
  }
  // The end of the path is its last point, also on a closed path.
  ExpectNear(closed.Evaluate(closed.Length()), Vec3{100, 0, 2.5f});
  ExpectNear(Square(false).Evaluate(7.5f), Vec3{100, 0, 2.5f});
  EXPECT_TRUE(std::isfinite(closed.Evaluate(std::nanf("")).x));
}

TEST(CameraPathTest, OpenEndsClampTheControlPoints) {
  // On a straight open path the clamped ends keep the curve on the line.
  const CameraPath line({0, 0, 0}, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, false);
  for (float s : {1.0f, 5.0f, 15.0f, 19.0f}) {
    const Vec3 p = line.Evaluate(s);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    EXPECT_GT(p.x, 0.0f);
    EXPECT_LT(p.x, 20.0f);
  }
}

TEST(CameraPathTest, TinyPathsGiveTheirOrigin) {
  const Vec3 origin{1, 2, 3};
  const CameraPath empty(origin, {}, true);
  const CameraPath single(origin, {{5, 5, 5}}, false);
  const CameraPath coincident(origin, {{5, 5, 5}, {5, 5, 5}}, true);
  for (const CameraPath* path : {&empty, &single, &coincident}) {
    EXPECT_EQ(path->Length(), 0.0f);
    ExpectNear(path->Evaluate(3.0f), origin);
  }
}

} // namespace
