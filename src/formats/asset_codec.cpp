/*
 * Converts between in-memory values and the compact integer encodings of the asset formats.
 * Normals become two angle bytes, colour and rotation components become 16-bit integers, and a
 * dropped-frame percentage becomes a playback factor.
 */
#include "formats/asset_codec.h"

#include <algorithm>
#include <cmath>

namespace formats {

namespace {

// The exporters' constants, kept in single precision.
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kBytesPerDegree = 0.7083333f; // 255 / 360
constexpr float kRadiansPerByte = 2.0f * 3.14159f / 255.0f;

// Truncates toward zero and keeps the low eight bits. The angle is already
// within ±255, so the conversion to int is always defined.
std::uint8_t AngleByte(float degrees) {
  // At 90° latitude, 90 × 0.7083333 = 63.75, which truncates to 63. At −90° longitude the value is
  // −63, which becomes 193 after the mask.
  int truncated = static_cast<int>(degrees * kBytesPerDegree);
  return static_cast<std::uint8_t>(truncated & 0xFF);
}

} // namespace

PackedNormal EncodeNormal(float x, float y, float z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return {};
  if (x == 0.0f && y == 0.0f) {
    return {static_cast<std::uint8_t>(z > 0.0f ? 0 : 128), 0};
  }
  // atan2 gives −180..180 degrees, so negative longitudes wrap through the mask in AngleByte.
  float longitude = std::atan2(y, x) * kDegreesPerRadian;
  float latitude = std::acos(std::clamp(z, -1.0f, 1.0f)) * kDegreesPerRadian;
  return {AngleByte(latitude), AngleByte(longitude)};
}

Vec3f DecodeNormal(PackedNormal normal) {
  float a = static_cast<float>(normal.latitude) * kRadiansPerByte;
  float b = static_cast<float>(normal.longitude) * kRadiansPerByte;
  return {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
}

std::uint16_t EncodeColor(float component) {
  if (std::isnan(component)) return 0;
  float scaled = std::floor(component * 255.0f + 0.5f);
  return static_cast<std::uint16_t>(std::clamp(scaled, 0.0f, 65535.0f));
}

float DecodeColor(std::uint16_t value) { return static_cast<float>(value) / 255.0f; }

std::int16_t EncodeRotation(float component) {
  if (std::isnan(component)) return 0;
  // Clamping before the cast keeps large inputs in range: 1.2 gives 32767, and 0.5 gives 16383.5,
  // which truncates to 16383.
  float scaled = std::clamp(component * 32767.0f, -32767.0f, 32767.0f);
  return static_cast<std::int16_t>(scaled);
}

float DecodeRotation(std::int16_t value) { return static_cast<float>(value) / 32767.0f; }

float FrameFactorFromPercent(std::uint32_t percent) {
  // 25 gives 0.75, and 95 gives 0.05, which is raised to 0.1. Percentages above 100 go negative
  // and also become 0.1.
  double factor = (100.0 - static_cast<double>(percent)) / 100.0;
  return static_cast<float>(std::clamp(factor, 0.1, 1.0));
}

} // namespace formats
