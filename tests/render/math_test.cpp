/*
 * Checks the render math library against hand-computed numbers: matrix builders, point and normal
 * transforms, inversion, view and projection, viewport projection, quaternions, slerp and tangent
 * generation. Matrices are row-major with translation in the bottom row, and points are row
 * vectors, so `A * B` applies A first. The helpers `Near` and `SameRotation` compare within a
 * tolerance and print both values on failure. The case tables let one loop check many builders,
 * with each case's name streamed into its failure message.
 */
#include "render/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace render;

// A tolerance for single-precision round-off. The inverse checks loosen it to 1e-3.
constexpr float kEps = 1e-4f;
const float kHalfPi = kPi / 2;

::testing::AssertionResult Near(const Matrix& a, const Matrix& b, float eps = kEps) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(a.m[i][j] - b.m[i][j]) > eps || std::isnan(a.m[i][j]))
        return ::testing::AssertionFailure()
               << "differs at [" << i << "][" << j << "]: " << a.m[i][j] << " vs " << b.m[i][j];
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(Vec3 a, Vec3 b, float eps = kEps) {
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Quaternions q and -q are the same rotation.
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float eps = kEps) {
  // For unit quaternions, |dot| = 1 exactly when they are equal or negated. So this accepts both
  // signs, but it assumes both inputs are unit length.
  const float d = std::fabs(Dot(a, b));
  if (std::fabs(d - 1.0f) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                       << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// Values fill the matrix row by row: value i goes to `m[i / 4][i % 4]`, so the 13th value (i = 12)
// lands at `m[3][0]`. Entries not given keep the default-constructed matrix, which the tests below
// use as the identity.
Matrix Rows(std::initializer_list<float> values) {
  Matrix r;
  int i = 0;
  for (float v : values) {
    r.m[i / 4][i % 4] = v;
    ++i;
  }
  return r;
}

TEST(RenderMath, BuildersMatchHandComputedMatrices) {
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  struct Case {
    std::string name;
    Matrix actual, expected;
  };
  const std::vector<Case> cases = {
      {"scaling", Scaling(2, 3, 4), Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})},
      {"translation", Translation(5, 6, 7), Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1})},
      {"rotation x", RotationX(0.5f), Rows({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1})},
      {"rotation y", RotationY(0.5f), Rows({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1})},
      {"rotation z", RotationZ(0.5f), Rows({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      {"axis x", RotationAxis({3, 0, 0}, 0.5f), RotationX(0.5f)},
      {"axis y", RotationAxis({0, 2, 0}, 0.5f), RotationY(0.5f)},
      {"axis z", RotationAxis({0, 0, -1}, -0.5f), RotationZ(0.5f)},
      {"zero axis", RotationAxis({0, 0, 0}, 1.0f), Matrix::Identity()},
      {"quaternion y", RotationQuaternion(QuaternionRotationAxis({0, 1, 0}, 0.5f)), RotationY(0.5f)},
      {"quaternion axis", RotationQuaternion(QuaternionRotationAxis({1, 2, 3}, 1.2f)), RotationAxis({1, 2, 3}, 1.2f)},
      {"transpose", Transpose(Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})),
       Rows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16})},
      {"product",
       Rows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}) * Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}),
       Rows({2, 6, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 2, 1, 0, 1})},
      {"ortho", OrthoLH(1024, 768, 1, 10),
       Rows({2.0f / 1024, 0, 0, 0, 0, 2.0f / 768, 0, 0, 0, 0, 1.0f / 9, 0, 0, 0, -1.0f / 9, 1})},
      {"perspective", PerspectiveFovLH(kHalfPi, 2.0f, 1, 11),
       Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0})},
  };
  for (const Case& tc : cases) EXPECT_TRUE(Near(tc.actual, tc.expected)) << tc.name;
}

TEST(RenderMath, TransformsMovePointsTheLeftHandedWay) {
  struct Case {
    std::string name;
    Matrix m;
    Vec3 point, expected;
  };
  const std::vector<Case> cases = {
      // A positive angle turns clockwise looking down the axis at the origin.
      {"x quarter turn", RotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
      {"y quarter turn", RotationY(kHalfPi), {1, 0, 0}, {0, 0, -1}},
      {"z quarter turn", RotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
      {"scale then translate", Scaling(2, 2, 2) * Translation(1, 0, 0), {1, 1, 1}, {3, 2, 2}},
      {"translate then scale", Translation(1, 0, 0) * Scaling(2, 2, 2), {1, 1, 1}, {4, 2, 2}},
  };
  for (const Case& tc : cases) EXPECT_TRUE(Near(TransformCoord(tc.point, tc.m), tc.expected)) << tc.name;

  // Normals ignore the translation; Vec4 keeps w.
  EXPECT_TRUE(Near(TransformNormal({0, 1, 0}, RotationX(kHalfPi) * Translation(9, 9, 9)), {0, 0, 1}));
  const Vec4 h = Transform(Vec4{1, 2, 3, 0}, Translation(5, 5, 5));
  EXPECT_EQ(h, (Vec4{1, 2, 3, 0}));
  // The w divide, and no divide for w = 0.
  Matrix halve;
  // Setting `m[3][3]` to 2 makes the resulting w equal 2, so the divide halves (2, 4, 6). With w =
  // 0 the divide is skipped and the point comes back unchanged.
  halve.m[3][3] = 2;
  EXPECT_TRUE(Near(TransformCoord({2, 4, 6}, halve), {1, 2, 3}));
  Matrix flat;
  flat.m[3][3] = 0;
  EXPECT_TRUE(Near(TransformCoord({2, 4, 6}, flat), {2, 4, 6}));
}

TEST(RenderMath, InverseUndoesInvertibleMatricesAndRefusesSingularOnes) {
  // Each matrix is checked on both sides of the product. The permutation matrix has a zero in its
  // first pivot, so inversion must swap rows to succeed.
  const std::vector<Matrix> invertible = {
      Matrix::Identity(),
      Scaling(2, -3, 0.5f) * RotationAxis({1, 1, 0}, 0.7f) * Translation(4, -5, 6),
      LookAtLH({3, 4, -5}, {0, 1, 0}, {0, 1, 0}),
      PerspectiveFovLH(1.0f, 1.333f, 1, 1000),
      Rows({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}), // needs pivoting
  };
  for (std::size_t i = 0; i < invertible.size(); ++i) {
    Matrix inv;
    ASSERT_TRUE(Inverse(invertible[i], inv)) << i;
    EXPECT_TRUE(Near(inv * invertible[i], Matrix::Identity(), 1e-3f)) << i;
    EXPECT_TRUE(Near(invertible[i] * inv, Matrix::Identity(), 1e-3f)) << i;
  }

  float det = 1;
  Matrix untouched = Translation(1, 2, 3);
  // Row 1 of the third matrix is twice row 0. For every singular input, the determinant is
  // reported as 0 and the output matrix keeps its old value.
  const std::vector<Matrix> singular = {
      Scaling(1, 0, 1),
      Rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
      Rows({1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
  };
  for (std::size_t i = 0; i < singular.size(); ++i) {
    EXPECT_FALSE(Inverse(singular[i], untouched, &det)) << i;
    EXPECT_EQ(det, 0.0f) << i;
    EXPECT_EQ(untouched, Translation(1, 2, 3)) << i;
  }
  // The determinant of a scaling matrix is the product of its scales: 2 * 3 * 4 = 24.
  EXPECT_NEAR(Determinant(Scaling(2, 3, 4)), 24.0f, kEps);
}

TEST(RenderMath, ViewAndProjectionPlaceKnownPoints) {
  // An eye on -z looking at the origin only moves the world back.
  EXPECT_TRUE(Near(LookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}), Translation(0, 0, 10)));
  // An eye on +x looking at the origin: world +z is to its right.
  const Matrix side = LookAtLH({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(Near(TransformCoord({0, 0, 0}, side), {0, 0, 10}));
  EXPECT_TRUE(Near(TransformCoord({0, 0, 1}, side), {1, 0, 10}));
  EXPECT_TRUE(Near(TransformCoord({0, 5, 0}, side), {0, 5, 10}));

  struct Case {
    std::string name;
    Matrix projection;
    Vec3 point, expected;
  };
  const std::vector<Case> cases = {
      {"ortho corner near", OrthoLH(1024, 768, 1, 10), {512, 384, 1}, {1, 1, 0}},
      {"ortho corner far", OrthoLH(1024, 768, 1, 10), {-512, -384, 10}, {-1, -1, 1}},
      {"off-centre top left", OrthoOffCenterLH(0, 1024, 768, 0, 1, 10), {0, 0, 1}, {-1, 1, 0}},
      {"off-centre bottom right", OrthoOffCenterLH(0, 1024, 768, 0, 1, 10), {1024, 768, 5.5f}, {1, -1, 0.5f}},
      {"perspective near", PerspectiveFovLH(kHalfPi, 1, 1, 100), {0, 0, 1}, {0, 0, 0}},
      {"perspective far", PerspectiveFovLH(kHalfPi, 1, 1, 100), {0, 0, 100}, {0, 0, 1}},
      {"perspective edge", PerspectiveFovLH(kHalfPi, 1, 1, 100), {2, -2, 2}, {1, -1, 100.0f / 99 * 0.5f}},
      {"perspective aspect", PerspectiveFovLH(kHalfPi, 2, 1, 100), {4, 2, 2}, {1, 1, 100.0f / 99 * 0.5f}},
  };
  for (const Case& tc : cases) EXPECT_TRUE(Near(TransformCoord(tc.point, tc.projection), tc.expected)) << tc.name;
}

// A plain viewport whose depth range defaults to 0..1.
struct TestViewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

TEST(RenderMath, ProjectMapsToViewportPixels) {
  // Ortho 2 x 2 with z 0..1 leaves x, y and z as given, so only the viewport mapping is tested.
  // For the offset case: x = (0 + 1) / 2 * 100 + 10 = 60, y = (1 - 0) / 2 * 50 + 20 = 45 and z =
  // 0.5 + 0.5 * 0.5 = 0.75.
  const Matrix ortho = OrthoLH(2, 2, 0, 1);
  const Matrix identity;
  struct Case {
    std::string name;
    TestViewport viewport;
    Vec3 point, expected;
  };
  const std::vector<Case> cases = {
      {"centre", {0, 0, 640, 480, 0, 1}, {0, 0, 0.5f}, {320, 240, 0.5f}},
      {"top left", {0, 0, 640, 480, 0, 1}, {-1, 1, 0}, {0, 0, 0}},
      {"bottom right", {0, 0, 640, 480, 0, 1}, {1, -1, 1}, {640, 480, 1}},
      {"offset and depth range", {10, 20, 100, 50, 0.5f, 1}, {0, 0, 0.5f}, {60, 45, 0.75f}},
  };
  for (const Case& tc : cases)
    EXPECT_TRUE(Near(Project(tc.point, tc.viewport, ortho, identity, identity), tc.expected)) << tc.name;

  // World and view take part in the order world, view, projection.
  const Vec3 moved = Project({0, 0, 0}, TestViewport{0, 0, 640, 480, 0, 1}, ortho, Translation(0, 0.5f, 0),
                             Translation(0.5f, 0, 0.5f));
  EXPECT_TRUE(Near(moved, {480, 120, 0.5f}));
}

TEST(RenderMath, VectorsNeverDivideByZero) {
  // Zero vectors normalise to zero rather than NaN, and the zero quaternion normalises to the
  // identity (w = 1).
  EXPECT_EQ(Normalize(Vec3{}), Vec3{});
  EXPECT_EQ(Normalize(Vec2{}), Vec2{});
  EXPECT_EQ(Normalize(Vec4{}), Vec4{});
  EXPECT_TRUE(Near(Normalize(Vec3{0, 3, 4}), {0, 0.6f, 0.8f}));
  EXPECT_FLOAT_EQ(Length(Vec3{0, 3, 4}), 5.0f);
  EXPECT_EQ(Cross({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
  // 1 * 4 + 2 * -5 + 3 * 6 = 12.
  EXPECT_FLOAT_EQ(Dot(Vec3{1, 2, 3}, Vec3{4, -5, 6}), 12.0f);
  const Quaternion unit = Normalize(Quaternion{0, 0, 0, 0});
  EXPECT_EQ(unit.w, 1.0f);
  EXPECT_EQ(unit.x, 0.0f);
}

TEST(RenderMath, QuaternionsAgreeWithMatrices) {
  const Quaternion a = QuaternionRotationAxis({1, 0, 0}, 0.4f);
  const Quaternion b = QuaternionRotationAxis({0, 1, 1}, 1.1f);
  // Multiply(a, b) rotates by a first, then by b.
  EXPECT_TRUE(Near(RotationQuaternion(Multiply(a, b)), RotationQuaternion(a) * RotationQuaternion(b)));

  // Back from matrices, including half turns where the trace is not positive.
  const std::vector<Quaternion> rotations = {
      Quaternion{},
      a,
      b,
      QuaternionRotationAxis({1, 0, 0}, kPi),
      QuaternionRotationAxis({0, 1, 0}, kPi),
      QuaternionRotationAxis({0, 0, 1}, kPi),
      QuaternionRotationAxis({1, -2, 0.5f}, 3.0f),
  };
  for (std::size_t i = 0; i < rotations.size(); ++i)
    EXPECT_TRUE(SameRotation(QuaternionRotationMatrix(RotationQuaternion(rotations[i])), rotations[i])) << i;
}

TEST(RenderMath, SlerpFollowsTheShorterArc) {
  const Quaternion from = QuaternionRotationAxis({0, 1, 0}, 0);
  const Quaternion to = QuaternionRotationAxis({0, 1, 0}, kHalfPi);
  struct Case {
    std::string name;
    Quaternion a, b;
    float t;
    Quaternion expected;
  };
  // `negatedTo` is the same rotation with every sign flipped. Slerp must pick the short arc and
  // land halfway at pi/4, not swing the long way round.
  const Quaternion negatedTo{-to.x, -to.y, -to.z, -to.w};
  // An angle of 1e-4 puts the inputs nearly parallel. Halfway must still give 5e-5, with unit
  // length.
  const Quaternion close = QuaternionRotationAxis({0, 1, 0}, 1e-4f);
  const std::vector<Case> cases = {
      {"start", from, to, 0, from},
      {"end", from, to, 1, to},
      {"middle", from, to, 0.5f, QuaternionRotationAxis({0, 1, 0}, kPi / 4)},
      {"quarter", from, to, 0.25f, QuaternionRotationAxis({0, 1, 0}, kPi / 8)},
      {"negated end takes the short way", from, negatedTo, 0.5f, QuaternionRotationAxis({0, 1, 0}, kPi / 4)},
      {"nearly equal", from, close, 0.5f, QuaternionRotationAxis({0, 1, 0}, 5e-5f)},
      {"identical", to, to, 0.3f, to},
  };
  for (const Case& tc : cases) {
    const Quaternion q = Slerp(tc.a, tc.b, tc.t);
    EXPECT_TRUE(SameRotation(q, tc.expected)) << tc.name;
    EXPECT_NEAR(Length(q), 1.0f, kEps) << tc.name;
  }
  // At t = 0 the result must be `from` itself, not only the same rotation up to sign, so w is
  // compared directly.
  const Quaternion start = Slerp(from, to, 0);
  EXPECT_NEAR(start.w, from.w, kEps);
}

TEST(RenderMath, TangentsFollowTheTextureU) {
  // A quad in the z = 0 plane facing -z, two triangles.
  const std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<Vec3> normals(4, Vec3{0, 0, -1});
  const std::vector<std::uint16_t> quad = {0, 1, 2, 0, 2, 3};
  struct Case {
    std::string name;
    std::vector<Vec2> uvs;
    Vec3 expected;
  };
  const std::vector<Case> cases = {
      {"u along x", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {1, 0, 0}},
      {"u along -x, mirrored", {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, {-1, 0, 0}},
      {"u along -y, rotated", {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, {0, -1, 0}},
      {"scaled texture", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {1, 0, 0}},
  };
  for (const Case& tc : cases) {
    const std::vector<Vec3> tangents = ComputeTangents(positions, normals, tc.uvs, quad);
    ASSERT_EQ(tangents.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(Near(tangents[i], tc.expected)) << tc.name << " vertex " << i;
  }
}

TEST(RenderMath, TangentsStayUnitAndPerpendicularOnBadInput) {
  // Vertex 4 belongs to no valid triangle. Index 99 is out of range, and the trailing 7 is an
  // incomplete triple. Every tangent must still be unit length and perpendicular to its normalised
  // normal.
  const std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
  // Vertex 1's normal leans towards +x: its tangent is made perpendicular.
  const std::vector<Vec3> normals = {{0, 0, -1}, {1, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 1, 0}};
  const std::vector<Vec2> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3, 0, 1, 99, 7}; // out of range, dangling
  const std::vector<Vec3> tangents = ComputeTangents(positions, normals, uvs, indices);
  ASSERT_EQ(tangents.size(), 5u);
  for (std::size_t i = 0; i < tangents.size(); ++i) {
    EXPECT_NEAR(Length(tangents[i]), 1.0f, kEps) << i;
    EXPECT_NEAR(Dot(tangents[i], Normalize(normals[i])), 0.0f, kEps) << i;
  }
  // For vertex 1: (1, 0, 0) minus its projection on n = (1, 0, -1) / sqrt 2 is (0.5, 0, 0.5),
  // which normalises to (1, 0, 1) / sqrt 2.
  EXPECT_TRUE(Near(tangents[1], Normalize(Vec3{1, 0, 1})));

  // Degenerate texture coordinates contribute nothing.
  const std::vector<Vec2> flat(5, Vec2{0.5f, 0.5f});
  const std::vector<Vec3> fallback = ComputeTangents(positions, normals, flat, indices);
  for (std::size_t i = 0; i < fallback.size(); ++i) {
    EXPECT_NEAR(Length(fallback[i]), 1.0f, kEps) << i;
    EXPECT_NEAR(Dot(fallback[i], Normalize(normals[i])), 0.0f, kEps) << i;
  }
  // Missing normals and uvs are not read past their end.
  EXPECT_EQ(ComputeTangents(positions, {}, {}, indices).size(), 5u);
}

} // namespace
