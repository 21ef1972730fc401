#pragma once
// Math types shared by everything that draws: 3- and 4-component vectors,
// 4 x 4 matrices in the row-vector convention (a point p becomes p * M),
// left-handed coordinates with y up and depth 0..1 after projection, and
// quaternions for rotations.
//
// The operations follow the conventions the renderer and the asset formats
// were built around: matrices are row-major with the translation in row 3,
// rotations are left-handed (a positive angle turns clockwise when looking
// down the axis towards the origin), projections map depth to 0..1.
// Nothing here divides by zero: a zero vector normalises to zero, a point
// with w = 0 is returned undivided, and a singular matrix has no inverse.

#include <cstdint>
#include <span>
#include <vector>

namespace render {

constexpr float kPi = 3.14159265358979323846f;

constexpr float DegreesToRadians(float degrees) { return degrees * (kPi / 180.0f); }

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
};

// Row-major: m[row][column]; translation lives in row 3.
struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix Identity() { return Matrix{}; }
};

// A colour with float components 0..1.
struct ColorF {
  float r = 0, g = 0, b = 0, a = 1;
};

// --- Vectors -------------------------------------------------------------

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline Vec2 operator*(float s, Vec2 a) { return a * s; }
inline bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return a * s; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline Vec3& operator-=(Vec3& a, Vec3 b) { return a = a - b; }
inline Vec3& operator*=(Vec3& a, float s) { return a = a * s; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline Vec4 operator+(Vec4 a, Vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vec4 operator-(Vec4 a, Vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vec4 operator*(Vec4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vec4 operator*(float s, Vec4 a) { return a * s; }
inline bool operator==(Vec4 a, Vec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float LengthSquared(Vec3 a) { return Dot(a, a); }
float Length(Vec2 a);
float Length(Vec3 a);
float Length(Vec4 a);
// Unit vector in the direction of `a`; a zero (or non-finite length) vector
// comes back as zero.
Vec2 Normalize(Vec2 a);
Vec3 Normalize(Vec3 a);
Vec4 Normalize(Vec4 a);
Vec3 Lerp(Vec3 a, Vec3 b, float t);

// --- Matrices ------------------------------------------------------------

Matrix operator*(const Matrix& a, const Matrix& b);
inline Matrix Multiply(const Matrix& a, const Matrix& b) { return a * b; }
bool operator==(const Matrix& a, const Matrix& b);

// General 4 x 4 inverse. Returns false (and leaves `out` untouched) when the
// matrix is singular or the inverse would not be finite. `determinant`, when
// given, receives the determinant either way.
bool Inverse(const Matrix& m, Matrix& out, float* determinant = nullptr);
float Determinant(const Matrix& m);
Matrix Transpose(const Matrix& m);

Matrix Scaling(float sx, float sy, float sz);
Matrix Translation(float x, float y, float z);
inline Matrix Translation(Vec3 v) { return Translation(v.x, v.y, v.z); }
Matrix RotationX(float radians);
Matrix RotationY(float radians);
Matrix RotationZ(float radians);
// Rotation about an arbitrary axis (normalised here); a zero axis gives the
// identity.
Matrix RotationAxis(Vec3 axis, float radians);
// The rotation a unit quaternion describes.
Matrix RotationQuaternion(Quaternion q);

// View matrix of an eye at `eye` looking at `at`, `up` giving the vertical:
// camera x right, y up, z forward (left-handed).
Matrix LookAtLH(Vec3 eye, Vec3 at, Vec3 up);
// Orthographic projection of a width x height box centred on the view axis;
// z in [zn, zf] maps to 0..1.
Matrix OrthoLH(float width, float height, float zn, float zf);
Matrix OrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf);
// Perspective projection with vertical field of view fovY (radians) and
// aspect = width / height; z in [zn, zf] maps to 0..1 after the w divide.
Matrix PerspectiveFovLH(float fovY, float aspect, float zn, float zf);

// p * M with w = 1, then divided by the resulting w (when it is not zero).
Vec3 TransformCoord(Vec3 p, const Matrix& m);
// n * M using the upper 3 x 3 part only (no translation, no divide).
Vec3 TransformNormal(Vec3 n, const Matrix& m);
// (p, 1) * M without a divide.
Vec4 Transform(Vec3 p, const Matrix& m);
Vec4 Transform(Vec4 v, const Matrix& m);

// Screen position of a point: p * worldViewProjection, the w divide, then
// the viewport rectangle (pixels, y growing downwards) with z mapped to
// minZ..maxZ.
Vec3 ProjectToScreen(Vec3 p, const Matrix& worldViewProjection, float x, float y, float width, float height, float minZ,
                     float maxZ);
// The same for an object-space point and a viewport record with the fields
// x, y, width, height, minZ and maxZ (the device's Viewport).
template <typename ViewportT>
Vec3 Project(Vec3 p, const ViewportT& viewport, const Matrix& projection, const Matrix& view, const Matrix& world) {
  return ProjectToScreen(p, world * view * projection, static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                         static_cast<float>(viewport.width), static_cast<float>(viewport.height), viewport.minZ,
                         viewport.maxZ);
}

// --- Quaternions ---------------------------------------------------------

float Length(Quaternion q);
// Unit quaternion; a zero quaternion becomes the identity.
Quaternion Normalize(Quaternion q);
float Dot(Quaternion a, Quaternion b);
// The rotation `a` followed by the rotation `b`, so that
// RotationQuaternion(Multiply(a, b)) == RotationQuaternion(a) * RotationQuaternion(b).
Quaternion Multiply(Quaternion a, Quaternion b);
Quaternion Conjugate(Quaternion q);
// Rotation about an axis (normalised here; a zero axis gives the identity).
Quaternion QuaternionRotationAxis(Vec3 axis, float radians);
// The rotation part of a matrix whose upper 3 x 3 is a pure rotation.
Quaternion QuaternionRotationMatrix(const Matrix& m);
// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives
// b (or -b, the same rotation, when the shorter arc needs it). Nearly equal
// rotations interpolate linearly and renormalise.
Quaternion Slerp(Quaternion a, Quaternion b, float t);

// --- Mesh helpers --------------------------------------------------------

// A unit vector perpendicular to `n` (any one); (1, 0, 0) for a zero vector.
Vec3 AnyPerpendicular(Vec3 n);

// Per-vertex tangents for normal mapping: for each triangle of the 16-bit
// index list, the direction in which the texture coordinate u grows across
// the triangle is added to its three vertices (weighted by the triangle's
// area); each vertex's sum is then made perpendicular to its normal and
// normalised. Triangles whose texture coordinates are degenerate, or whose
// indices are out of range, add nothing; a vertex left without a tangent
// gets some unit vector perpendicular to its normal. The result has one
// entry per position; normals and uvs shorter than positions count as zero.
std::vector<Vec3> ComputeTangents(std::span<const Vec3> positions, std::span<const Vec3> normals,
                                  std::span<const Vec2> uvs, std::span<const std::uint16_t> indices);

} // namespace render
