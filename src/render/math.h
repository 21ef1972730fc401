#pragma once
// Math types shared by everything that draws: 3- and 4-component vectors,
// 4 x 4 matrices in the row-vector convention (a point p becomes p * M),
// left-handed coordinates with y up and depth 0..1 after projection, and
// quaternions for rotations.

namespace render {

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

} // namespace render
