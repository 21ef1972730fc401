/*
 * Implements the out-of-line maths for the row-vector affine matrices: normalising, axis
 * rotations, transforming points and directions, composition, inversion through the adjugate, and
 * conversion between rotations and quaternions. Composition a × b maps p to (p × a) × b, so a
 * applies first. DecompAffine orthogonalises the three rows by Gram-Schmidt and hands the
 * orthonormal rows to a file-local matrix-to-quaternion conversion.
 */
#include "exporters/common/host_math.h"

#include <algorithm>

namespace exporters {

Point3 Normalize(Point3 a) {
  float length = Length(a);
  // The negated test also rejects NaN, which fails every comparison; a zero vector comes back as
  // (0, 0, 0).
  if (!(length > 0.0f) || !std::isfinite(length)) return a;
  return a * (1.0f / length);
}

Matrix3 Matrix3::RotateX(float radians) {
  float c = std::cos(radians);
  float s = std::sin(radians);
  return {{1, 0, 0}, {0, c, s}, {0, -s, c}, {}};
}

Matrix3 Matrix3::RotateY(float radians) {
  float c = std::cos(radians);
  float s = std::sin(radians);
  return {{c, 0, -s}, {0, 1, 0}, {s, 0, c}, {}};
}

Matrix3 Matrix3::RotateZ(float radians) {
  float c = std::cos(radians);
  float s = std::sin(radians);
  return {{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {}};
}

Point3 Matrix3::VectorTransform(Point3 p) const { return rows_[0] * p.x + rows_[1] * p.y + rows_[2] * p.z; }

Point3 Matrix3::PointTransform(Point3 p) const { return VectorTransform(p) + rows_[3]; }

bool Matrix3::Parity() const { return Dot(Cross(rows_[0], rows_[1]), rows_[2]) < 0.0f; }

Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
  Matrix3 out;
  // Rows 0 to 2 are directions and pass through b without its translation; row 3 is a point, so
  // a's translation goes through b's 3 × 3 part and then gets b's translation added.
  for (int i = 0; i < 3; ++i) out.SetRow(i, b.VectorTransform(a.GetRow(i)));
  out.SetRow(3, b.PointTransform(a.GetRow(3)));
  return out;
}

Matrix3 Inverse(const Matrix3& m) {
  Point3 r0 = m.GetRow(0);
  Point3 r1 = m.GetRow(1);
  Point3 r2 = m.GetRow(2);
  // Columns of the inverse's 3 × 3 part are the cross products over the
  // determinant (the adjugate of a row matrix).
  Point3 c0 = Cross(r1, r2);
  Point3 c1 = Cross(r2, r0);
  Point3 c2 = Cross(r0, r1);
  float det = Dot(r0, c0);
  if (det == 0.0f || !std::isfinite(det)) return Matrix3::Identity();
  float inv = 1.0f / det;
  Matrix3 out({c0.x * inv, c1.x * inv, c2.x * inv}, {c0.y * inv, c1.y * inv, c2.y * inv},
              {c0.z * inv, c1.z * inv, c2.z * inv}, {});
  // As q = p × R + t gives p = (q − t) × R⁻¹, the inverse's translation is −t × R⁻¹.
  out.SetRow(3, -out.VectorTransform(m.GetTrans()));
  return out;
}

Matrix3 QuatToMatrix(Quat q) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return {{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)},
          {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)},
          {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)},
          {}};
}

namespace {

Quat MatrixToQuat(Point3 r0, Point3 r1, Point3 r2) {
  Quat q;
  float trace = r0.x + r1.y + r2.z;
  // Divides by the largest of the trace and the three diagonal terms so s stays away from zero;
  // the identity takes this branch with s = 4, giving w = 1 and x = y = z = 0.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    q.x = (r1.z - r2.y) / s;
    q.y = (r2.x - r0.z) / s;
    q.z = (r0.y - r1.x) / s;
  } else if (r0.x > r1.y && r0.x > r2.z) {
    float s = std::sqrt(1.0f + r0.x - r1.y - r2.z) * 2.0f;
    q.w = (r1.z - r2.y) / s;
    q.x = 0.25f * s;
    q.y = (r1.x + r0.y) / s;
    q.z = (r2.x + r0.z) / s;
  } else if (r1.y > r2.z) {
    float s = std::sqrt(1.0f + r1.y - r0.x - r2.z) * 2.0f;
    q.w = (r2.x - r0.z) / s;
    q.x = (r1.x + r0.y) / s;
    q.y = 0.25f * s;
    q.z = (r2.y + r1.z) / s;
  } else {
    float s = std::sqrt(1.0f + r2.z - r0.x - r1.y) * 2.0f;
    q.w = (r0.y - r1.x) / s;
    q.x = (r2.x + r0.z) / s;
    q.y = (r2.y + r1.z) / s;
    q.z = 0.25f * s;
  }
  return q;
}

} // namespace

AffineParts DecompAffine(const Matrix3& m) {
  AffineParts parts;
  parts.translation = m.GetTrans();
  // Gram-Schmidt: the rows' lengths are the scale, the orthonormal rows the
  // rotation; a mirrored matrix keeps its sign in the scale.
  Point3 r0 = m.GetRow(0);
  Point3 r1 = m.GetRow(1);
  Point3 r2 = m.GetRow(2);
  parts.scale.x = Length(r0);
  r0 = Normalize(r0);
  r1 = r1 - r0 * Dot(r0, r1);
  parts.scale.y = Length(r1);
  r1 = Normalize(r1);
  r2 = r2 - r0 * Dot(r0, r2) - r1 * Dot(r1, r2);
  parts.scale.z = Length(r2);
  r2 = Normalize(r2);
  // Example: Scale(−1, 1, 1) leaves rows (−1, 0, 0), (0, 1, 0), (0, 0, 1) with a negative triple
  // product; the scale becomes (−1, −1, −1) and the rows (1, 0, 0), (0, −1, 0), (0, 0, −1), a half
  // turn about X whose product with that scale is the original matrix.
  if (Dot(Cross(r0, r1), r2) < 0.0f) {
    parts.scale = parts.scale * -1.0f;
    r0 = -r0;
    r1 = -r1;
    r2 = -r2;
  }
  parts.rotation = MatrixToQuat(r0, r1, r2);
  return parts;
}

} // namespace exporters
