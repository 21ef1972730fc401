/*
 * Vector, matrix and quaternion helpers for the renderer, written for row vectors. A point is
 * transformed as v * M, so translation sits in row 3, and a product a * b applies a first and then
 * b. Normalising a zero or non-finite vector gives zero rather than NaN. RotationAxis,
 * QuaternionRotationAxis, AnyPerpendicular and ComputeTangents test for that zero to choose a
 * fallback. Determinant and Inverse share one double-precision cofactor expansion. The projection
 * matrices and LookAtLH are left-handed, and the projections map depth to 0..1.
 */
#include "render/math.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Scales `v` by 1/len unless the length is zero or not finite.
template <typename V>
V ScaledOrZero(V v, float len) {
  // `!(len > 0)` also rejects NaN, because every comparison with NaN is false, and isfinite
  // rejects infinity. Example: (3, 4) has length 5 and becomes (0.6, 0.8).
  if (!(len > 0.0f) || !std::isfinite(len)) return V{};
  return v * (1.0f / len);
}

} // namespace

float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
float Length(Vec4 a) { return std::sqrt(Dot(a, a)); }
Vec2 Normalize(Vec2 a) { return ScaledOrZero(a, Length(a)); }
Vec3 Normalize(Vec3 a) { return ScaledOrZero(a, Length(a)); }
Vec4 Normalize(Vec4 a) { return ScaledOrZero(a, Length(a)); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// Each entry is row i of a times column j of b. Example: Translation(1, 0, 0) * Scaling(2, 2, 2)
// moves a point by 1 and then doubles it, so the origin ends at x = 2.
Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

// Compares all 16 entries exactly, with no tolerance. A NaN entry makes a matrix unequal even to
// itself.
bool operator==(const Matrix& a, const Matrix& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (a.m[i][j] != b.m[i][j]) return false;
  return true;
}

namespace {

// Cofactor expansion in double precision: the adjugate (transposed
// cofactors) and the determinant.
double Adjugate(const Matrix& src, double adj[4][4]) {
  // Entries are flattened row by row, with a[4 * i + j] = m[i][j], and widened to double before
  // the triple products.
  double a[16];
  for (int i = 0; i < 16; ++i) a[i] = src.m[i / 4][i % 4];
  double inv[16];
  // Each inv entry is a signed 3 x 3 minor, stored transposed. For example, inv[4] is the cofactor
  // of a[1], so adj[i][j] holds the cofactor of m[j][i].
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  for (int i = 0; i < 16; ++i) adj[i / 4][i % 4] = inv[i];
  // Laplace expansion along row 0: a[k] times its cofactor, which sits at inv[4k] because of the
  // transpose.
  return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

} // namespace

// The adjugate is computed and thrown away; only the determinant is returned, narrowed to float.
float Determinant(const Matrix& m) {
  double adj[4][4];
  return static_cast<float>(Adjugate(m, adj));
}

// Fails on a zero or non-finite determinant, or when any entry of adjugate / det leaves float
// range. `out` is written only on success, while `determinant`, when given, is written in every
// case.
bool Inverse(const Matrix& m, Matrix& out, float* determinant) {
  double adj[4][4];
  const double det = Adjugate(m, adj);
  if (determinant) *determinant = static_cast<float>(det);
  if (det == 0.0 || !std::isfinite(det)) return false;
  Matrix r;
  const double scale = 1.0 / det;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float v = static_cast<float>(adj[i][j] * scale);
      if (!std::isfinite(v)) return false;
      r.m[i][j] = v;
    }
  }
  out = r;
  return true;
}

Matrix Transpose(const Matrix& m) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

Matrix Scaling(float sx, float sy, float sz) {
  Matrix r;
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  return r;
}

// Points are (x, y, z, 1) row vectors, so row 3 is added to each point whole.
Matrix Translation(float x, float y, float z) {
  Matrix r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

// With row vectors, the y axis maps to row 1, (0, c, s), so a positive angle turns y toward z.
Matrix RotationX(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  Matrix r;
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

// Row 2 is (s, 0, c), so a positive angle turns z toward x.
Matrix RotationY(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  Matrix r;
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// Row 0 is (c, s, 0), so a positive angle turns x toward y.
Matrix RotationZ(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  Matrix r;
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// A zero or non-finite axis gives the default Matrix instead of a NaN rotation. The entries are
// the axis-angle rotation written for row vectors.
Matrix RotationAxis(Vec3 axis, float radians) {
  const Vec3 v = Normalize(axis);
  if (v == Vec3{}) return Matrix{};
  const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
  Matrix r;
  r.m[0][0] = t * v.x * v.x + c;
  r.m[0][1] = t * v.x * v.y + s * v.z;
  r.m[0][2] = t * v.x * v.z - s * v.y;
  r.m[1][0] = t * v.x * v.y - s * v.z;
  r.m[1][1] = t * v.y * v.y + c;
  r.m[1][2] = t * v.y * v.z + s * v.x;
  r.m[2][0] = t * v.x * v.z + s * v.y;
  r.m[2][1] = t * v.y * v.z - s * v.x;
  r.m[2][2] = t * v.z * v.z + c;
  return r;
}

// The quaternion is used as given, without normalising; the result is a pure rotation only for a
// unit quaternion.
Matrix RotationQuaternion(Quaternion q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix r;
  r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  r.m[0][1] = 2.0f * (x * y + z * w);
  r.m[0][2] = 2.0f * (x * z - y * w);
  r.m[1][0] = 2.0f * (x * y - z * w);
  r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  r.m[1][2] = 2.0f * (y * z + x * w);
  r.m[2][0] = 2.0f * (x * z + y * w);
  r.m[2][1] = 2.0f * (y * z - x * w);
  r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  return r;
}

// zAxis points from the eye to the target, xAxis is up × z and yAxis is z × x. They are stored as
// columns, so a world point is projected onto each axis, and row 3 moves the eye to the origin. If
// up is parallel to the view direction, xAxis and yAxis come out zero.
Matrix LookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
  const Vec3 zAxis = Normalize(at - eye);
  const Vec3 xAxis = Normalize(Cross(up, zAxis));
  const Vec3 yAxis = Cross(zAxis, xAxis);
  Matrix r;
  r.m[0][0] = xAxis.x;
  r.m[1][0] = xAxis.y;
  r.m[2][0] = xAxis.z;
  r.m[0][1] = yAxis.x;
  r.m[1][1] = yAxis.y;
  r.m[2][1] = yAxis.z;
  r.m[0][2] = zAxis.x;
  r.m[1][2] = zAxis.y;
  r.m[2][2] = zAxis.z;
  r.m[3][0] = -Dot(xAxis, eye);
  r.m[3][1] = -Dot(yAxis, eye);
  r.m[3][2] = -Dot(zAxis, eye);
  return r;
}

// x from -width/2 to width/2 maps to -1..1, and z maps as (z - zn)/(zf - zn), so zn gives 0 and zf
// gives 1.
Matrix OrthoLH(float width, float height, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f / width;
  r.m[1][1] = 2.0f / height;
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][2] = zn / (zn - zf);
  return r;
}

Matrix OrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = 1.0f / (zf - zn);
  // Example: left 0 and right 640 give scale 2/640 and offset 640 / -640 = -1, so x = 0 maps to -1
  // and x = 640 to 1.
  r.m[3][0] = (left + right) / (left - right);
  r.m[3][1] = (top + bottom) / (bottom - top);
  r.m[3][2] = zn / (zn - zf);
  return r;
}

// yScale is the cotangent of fovY/2, and m[2][3] = 1 copies view-space z into w. After the divide,
// z = zn gives depth 0 and z = zf gives 1. Example: a 90-degree fovY gives yScale 1, and aspect
// 4/3 then gives xScale 0.75.
Matrix PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovY * 0.5f);
  const float xScale = yScale / aspect;
  Matrix r;
  r.m[0][0] = xScale;
  r.m[1][1] = yScale;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -zn * zf / (zf - zn);
  r.m[3][3] = 0.0f;
  return r;
}

// Row vector times matrix: each output component is v dotted with one column of m.
Vec4 Transform(Vec4 v, const Matrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
          v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

Vec4 Transform(Vec3 p, const Matrix& m) { return Transform(Vec4{p.x, p.y, p.z, 1.0f}, m); }

// Divides by w, but skips the divide when w is exactly 0, so the undivided x, y, z come back
// instead of infinities.
Vec3 TransformCoord(Vec3 p, const Matrix& m) {
  const Vec4 h = Transform(p, m);
  if (h.w == 0.0f) return {h.x, h.y, h.z};
  const float inv = 1.0f / h.w;
  return {h.x * inv, h.y * inv, h.z * inv};
}

// Only the upper 3 x 3 is applied, so translation is ignored, and the result is not renormalised.
Vec3 TransformNormal(Vec3 n, const Matrix& m) {
  return {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0], n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
          n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
}

// Goes to normalised device coordinates, then maps x from -1..1 onto x..x + width. y is flipped so
// that +1 lands on the top edge, and depth 0..1 maps to minZ..maxZ. Example: ndc (0, 0, 0.5) in an
// 800 x 600 viewport at 0, 0 with depth 0..1 lands at (400, 300, 0.5).
Vec3 ProjectToScreen(Vec3 p, const Matrix& worldViewProjection, float x, float y, float width, float height, float minZ,
                     float maxZ) {
  const Vec3 ndc = TransformCoord(p, worldViewProjection);
  return {x + (1.0f + ndc.x) * width * 0.5f, y + (1.0f - ndc.y) * height * 0.5f, minZ + ndc.z * (maxZ - minZ)};
}

float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
float Length(Quaternion q) { return std::sqrt(Dot(q, q)); }

// A zero or non-finite length gives the default Quaternion instead of NaN.
Quaternion Normalize(Quaternion q) {
  const float len = Length(q);
  if (!(len > 0.0f) || !std::isfinite(len)) return Quaternion{};
  const float inv = 1.0f / len;
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

Quaternion Multiply(Quaternion a, Quaternion b) {
  // The Hamilton product b * a: applying a first, then b.
  return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
          b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// For a unit quaternion, the conjugate is the inverse rotation.
Quaternion Conjugate(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }

// Half-angle form. Example: a 180-degree turn about (0, 0, 1) gives (0, 0, 1, cos 90°), which is
// (0, 0, 1, 0) up to rounding.
Quaternion QuaternionRotationAxis(Vec3 axis, float radians) {
  const Vec3 v = Normalize(axis);
  if (v == Vec3{}) return Quaternion{};
  const float s = std::sin(radians * 0.5f);
  return {v.x * s, v.y * s, v.z * s, std::cos(radians * 0.5f)};
}

// Reads the rotation from the upper 3 x 3 and picks a branch so that the divisor s stays away from
// zero: the trace when it is positive, otherwise the largest diagonal entry. Example: the identity
// has trace 3, so s = 4, w = 1 and x = y = z = 0.
Quaternion QuaternionRotationMatrix(const Matrix& mat) {
  const auto& m = mat.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  Quaternion q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    q.x = (m[1][2] - m[2][1]) / s;
    q.y = (m[2][0] - m[0][2]) / s;
    q.z = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    const float s = std::sqrt(std::max(0.0f, 1.0f + m[0][0] - m[1][1] - m[2][2])) * 2.0f;
    // A zero s returns the default Quaternion instead of dividing by zero.
    if (s == 0.0f) return Quaternion{};
    q.x = 0.25f * s;
    q.y = (m[0][1] + m[1][0]) / s;
    q.z = (m[0][2] + m[2][0]) / s;
    q.w = (m[1][2] - m[2][1]) / s;
  } else if (m[1][1] >= m[2][2]) {
    const float s = std::sqrt(std::max(0.0f, 1.0f + m[1][1] - m[0][0] - m[2][2])) * 2.0f;
    if (s == 0.0f) return Quaternion{};
    q.y = 0.25f * s;
    q.x = (m[0][1] + m[1][0]) / s;
    q.z = (m[1][2] + m[2][1]) / s;
    q.w = (m[2][0] - m[0][2]) / s;
  } else {
    const float s = std::sqrt(std::max(0.0f, 1.0f + m[2][2] - m[0][0] - m[1][1])) * 2.0f;
    if (s == 0.0f) return Quaternion{};
    q.z = 0.25f * s;
    q.x = (m[0][2] + m[2][0]) / s;
    q.y = (m[1][2] + m[2][1]) / s;
    q.w = (m[0][1] - m[1][0]) / s;
  }
  return q;
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
  float cosine = Dot(a, b);
  // q and -q are the same rotation, so b is negated whenever the dot is negative; this makes the
  // interpolation take the shorter arc.
  if (cosine < 0.0f) {
    cosine = -cosine;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float wa, wb;
  if (cosine > 0.9995f) {
    // Nearly the same rotation: sin(theta) is too small to divide by.
    wa = 1.0f - t;
    wb = t;
    const Quaternion q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    // A t of exactly 0 or 1 returns an endpoint unchanged, and that b may be the negated one.
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    return Normalize(q);
  }
  // min keeps rounding above 1 out of acos. Example: with a dot of cos 45°, theta is pi/4, and t =
  // 0.5 weights each input by sin(pi/8) / sin(pi/4), about 0.541.
  const float theta = std::acos(std::min(cosine, 1.0f));
  const float invSin = 1.0f / std::sin(theta);
  wa = std::sin((1.0f - t) * theta) * invSin;
  wb = std::sin(t * theta) * invSin;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Returns a unit vector perpendicular to n, or (1, 0, 0) for a zero or non-finite n. Example: n =
// (0, 0, 2) normalises to (0, 0, 1); |x| < 0.57 picks the x axis, and (0, 0, 1) × (1, 0, 0) = (0,
// 1, 0).
Vec3 AnyPerpendicular(Vec3 n) {
  const Vec3 unit = Normalize(n);
  if (unit == Vec3{}) return {1, 0, 0};
  // Cross with the world axis least aligned with n, so the result is never
  // close to zero.
  const Vec3 axis = std::fabs(unit.x) < 0.57f   ? Vec3{1, 0, 0}
                    : std::fabs(unit.y) < 0.57f ? Vec3{0, 1, 0}
                                                : Vec3{0, 0, 1};
  return Normalize(Cross(unit, axis));
}

// Each triangle's unit tangent, weighted by the triangle's area, is added to its three vertices.
// Each vertex sum then has its part along the vertex normal removed and is normalised.
std::vector<Vec3> ComputeTangents(std::span<const Vec3> positions, std::span<const Vec3> normals,
                                  std::span<const Vec2> uvs, std::span<const std::uint16_t> indices) {
  const std::size_t count = positions.size();
  // Missing UVs or normals read as zero instead of out of range, so these arrays may be shorter
  // than positions.
  auto uvOf = [&](std::size_t i) { return i < uvs.size() ? uvs[i] : Vec2{}; };
  auto normalOf = [&](std::size_t i) { return i < normals.size() ? normals[i] : Vec3{}; };

  std::vector<Vec3> sums(count);
  // Works in whole triangles, so one or two trailing indices are ignored. Triangles with an index
  // past the vertex count are skipped.
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const std::size_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    if (i0 >= count || i1 >= count || i2 >= count) continue;
    const Vec3 e1 = positions[i1] - positions[i0];
    const Vec3 e2 = positions[i2] - positions[i0];
    const Vec2 d1 = uvOf(i1) - uvOf(i0);
    const Vec2 d2 = uvOf(i2) - uvOf(i0);
    // det is twice the signed UV area. A triangle whose UVs are collinear or coincide has no
    // defined tangent and adds nothing.
    const float det = d1.x * d2.y - d2.x * d1.y;
    if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det)) continue;
    // Solve e1 = d1.u * T + d1.v * B, e2 = d2.u * T + d2.v * B for T.
    const Vec3 tangent = Normalize((e1 * d2.y - e2 * d1.y) * (1.0f / det));
    // Weighting by area lets large triangles dominate the vertices they share, while slivers count
    // for little.
    const float area = 0.5f * Length(Cross(e1, e2));
    if (tangent == Vec3{} || !std::isfinite(area)) continue;
    const Vec3 weighted = tangent * area;
    sums[i0] += weighted;
    sums[i1] += weighted;
    sums[i2] += weighted;
  }

  std::vector<Vec3> tangents(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Vec3 n = Normalize(normalOf(i));
    // Example: a sum of (1, 0, 1) with normal (0, 0, 1) loses its z part and becomes (1, 0, 0).
    const Vec3 t = Normalize(sums[i] - n * Dot(n, sums[i]));
    // A vertex that no usable triangle touched, or whose sum lies along its normal, gets a
    // perpendicular from AnyPerpendicular instead.
    tangents[i] = t == Vec3{} ? AnyPerpendicular(n) : t;
  }
  return tangents;
}

} // namespace render
