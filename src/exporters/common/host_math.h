#pragma once
// The host's maths types: points, colours and 4 × 3 affine matrices in the
// row-vector convention (a point p becomes p × M; the fourth row is the
// translation), as the host scene hands them out.

#include <array>
#include <cmath>

namespace exporters {

struct Point3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Point3&, const Point3&) = default;
};

inline Point3 operator+(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 operator-(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 operator*(Point3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Point3 operator-(Point3 a) { return {-a.x, -a.y, -a.z}; }
inline float Dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 Cross(Point3 a, Point3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Point3 a) { return std::sqrt(Dot(a, a)); }

// The unit vector of `a`; a zero (or non-finite) length leaves `a` as it is
// rather than dividing by zero.
Point3 Normalize(Point3 a);

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};

class Matrix3 {
public:
  Matrix3() = default; // identity
  Matrix3(Point3 r0, Point3 r1, Point3 r2, Point3 r3) : rows_{r0, r1, r2, r3} {}

  static Matrix3 Identity() { return {}; }
  static Matrix3 Translation(Point3 t) { return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t}; }
  static Matrix3 Scale(Point3 s) { return {{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {}}; }
  // Rotation by `radians` about the X, Y or Z axis (row-vector convention).
  static Matrix3 RotateX(float radians);
  static Matrix3 RotateY(float radians);
  static Matrix3 RotateZ(float radians);

  Point3 GetRow(int i) const { return rows_[static_cast<std::size_t>(i)]; }
  void SetRow(int i, Point3 row) { rows_[static_cast<std::size_t>(i)] = row; }
  Point3 GetTrans() const { return rows_[3]; }
  void SetTrans(Point3 t) { rows_[3] = t; }
  void NoTrans() { rows_[3] = {}; }

  // p × M with the translation.
  Point3 PointTransform(Point3 p) const;
  // p × M without the translation (directions).
  Point3 VectorTransform(Point3 p) const;

  // True when the 3 × 3 part is left-handed (negative determinant).
  bool Parity() const;

  friend Matrix3 operator*(const Matrix3& a, const Matrix3& b);
  friend bool operator==(const Matrix3&, const Matrix3&) = default;

private:
  std::array<Point3, 4> rows_{Point3{1, 0, 0}, Point3{0, 1, 0}, Point3{0, 0, 1}, Point3{}};
};

inline Point3 operator*(Point3 p, const Matrix3& m) { return m.PointTransform(p); }

// The inverse of an affine matrix; a singular matrix gives the identity.
Matrix3 Inverse(const Matrix3& m);

// Translation, rotation and scale of an affine matrix: M = S × R × T with
// the sign of a mirrored matrix carried by the scale.
struct AffineParts {
  Point3 translation;
  Quat rotation;
  Point3 scale{1, 1, 1};
};
AffineParts DecompAffine(const Matrix3& m);

Matrix3 QuatToMatrix(Quat q);

} // namespace exporters
