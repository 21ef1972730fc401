#pragma once
// Value encodings shared by the binary asset formats (.tmd, .tsn, .tsm, .tsa,
// .tam).
//
// Positions and direction vectors are stored as (x, z, y) of the exporter's
// Z-up frame, so a file's second component is "up". Records keep vectors in
// that stored order; SwapYZ converts between the stored order and the Z-up
// source frame (the swap is its own inverse). Normals are the exception: the
// two normal bytes encode the unswapped (x, y, z) of the source frame.

#include <cstdint>

namespace formats {

// Three floats in the order the file stores them.
struct Vec3f {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vec3f&, const Vec3f&) = default;
};

struct Vec2f {
  float u = 0.0f;
  float v = 0.0f;
  friend bool operator==(const Vec2f&, const Vec2f&) = default;
};

// Exchanges the second and third components: a Z-up source vector becomes
// the stored (x, z, y) order and back.
constexpr Vec3f SwapYZ(Vec3f v) { return {v.x, v.z, v.y}; }
constexpr Vec3f ToStoredOrder(Vec3f zUp) { return SwapYZ(zUp); }
constexpr Vec3f FromStoredOrder(Vec3f stored) { return SwapYZ(stored); }

// A unit normal as a latitude byte and a longitude byte.
struct PackedNormal {
  std::uint8_t latitude = 0;
  std::uint8_t longitude = 0;
  friend bool operator==(const PackedNormal&, const PackedNormal&) = default;
};

// Encodes a unit normal given in the unswapped source frame. Straight up
// (x = y = 0, z > 0) is (0, 0), straight down (0, 0, -1) is (128, 0);
// otherwise the angles in degrees are scaled by 255/360 in single precision,
// truncated toward zero and kept in their low eight bits (-10 becomes 246).
// z is clamped to [-1, 1] and non-finite input encodes as straight up, so a
// slightly denormalised or broken normal never produces an undefined value.
PackedNormal EncodeNormal(float x, float y, float z);

// Decodes the two bytes as the game does: a = latitude and b = longitude,
// each × 2 × 3.14159 / 255, giving (sin a cos b, sin a sin b, cos a) in the
// unswapped source frame (apply SwapYZ for the file's Y-up frame).
Vec3f DecodeNormal(PackedNormal normal);

// A 0..1 colour component as a 16-bit value: floor(c × 255 + 0.5). Values
// above 1 stay above 255; the result is clamped to 0..65535 (and NaN gives 0)
// instead of wrapping.
std::uint16_t EncodeColor(float component);
float DecodeColor(std::uint16_t value); // value / 255

// A rotation-matrix component as a 16-bit value: c × 32767 truncated toward
// zero, clamped to -32767..32767 (NaN gives 0).
std::int16_t EncodeRotation(float component);
float DecodeRotation(std::int16_t value); // value / 32767

// The playback factor of a sampled animation whose header stores the
// percentage of frames dropped: clamp((100 − percent) / 100, 0.1, 1),
// computed in floating point.
float FrameFactorFromPercent(std::uint32_t percent);

} // namespace formats
