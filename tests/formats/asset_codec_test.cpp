/*
 * Checks the packed encodings against values worked out by hand. Normals become two angle bytes,
 * colours 16-bit values scaled by 255, and rotation components signed 16-bit values scaled by
 * 32767. Also covered are the swap between Z-up and stored axis order and the frame factor taken
 * from a percentage. A second namespace checks how texture names are laid out by index.
 */
#include "formats/asset_codec.h"
#include "formats/material_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using formats::PackedNormal;

constexpr float kPi = 3.14159265f;

TEST(AssetCodec, NormalEncodingMatchesHandComputedBytes) {
  struct Case {
    const char* what;
    float x, y, z;
    PackedNormal expected;
  };
  // c and s point along a longitude of −14.5 degrees.
  const float c = std::cos(-14.5f * kPi / 180.0f), s = std::sin(-14.5f * kPi / 180.0f);
  // Degrees become bytes by ×255/360, truncated toward zero, and negative longitudes wrap modulo
  // 256.
  const Case cases[] = {
      {"straight up", 0, 0, 1, {0, 0}},
      {"straight down", 0, 0, -1, {128, 0}},
      {"zero vector counts as down", 0, 0, 0, {128, 0}},
      {"+x: 90 deg latitude is 63.75", 1, 0, 0, {63, 0}},
      {"+y: longitude 90 deg", 0, 1, 0, {63, 63}},
      {"-x: longitude 180 deg is 127.5", -1, 0, 0, {63, 127}},
      {"-y: longitude -63 wraps to 193", 0, -1, 0, {63, 193}},
      {"longitude -10.27 truncates to -10 and wraps to 246", c, s, 0, {63, 246}},
      {"latitude acos(0.8) = 36.87 deg is 26.1", 0.6f, 0, 0.8f, {26, 0}},
      {"z beyond 1 is clamped", 0.001f, 0, 1.5f, {0, 0}},
      {"NaN encodes as up", std::numeric_limits<float>::quiet_NaN(), 0, 1, {0, 0}},
  };
  for (const Case& t : cases) {
    PackedNormal got = formats::EncodeNormal(t.x, t.y, t.z);
    EXPECT_EQ(got.latitude, t.expected.latitude) << t.what;
    EXPECT_EQ(got.longitude, t.expected.longitude) << t.what;
  }
}

TEST(AssetCodec, NormalDecodingUsesTheGamesAngleScale) {
  struct Case {
    PackedNormal packed;
    formats::Vec3f expected;
  };
  // a = byte × 2 × 3.14159 / 255
  const float a63 = 63 * 2 * 3.14159f / 255;
  const float a128 = 128 * 2 * 3.14159f / 255;
  const Case cases[] = {
      {{0, 0}, {0, 0, 1}},
      {{128, 0}, {std::sin(a128), 0, std::cos(a128)}},
      {{63, 0}, {std::sin(a63), 0, std::cos(a63)}},
      {{63, 63}, {std::sin(a63) * std::cos(a63), std::sin(a63) * std::sin(a63), std::cos(a63)}},
  };
  for (const Case& t : cases) {
    formats::Vec3f v = formats::DecodeNormal(t.packed);
    EXPECT_NEAR(v.x, t.expected.x, 1e-5f);
    EXPECT_NEAR(v.y, t.expected.y, 1e-5f);
    EXPECT_NEAR(v.z, t.expected.z, 1e-5f);
  }
  // Straight down decodes to nearly (0, 0, -1): the byte scale is not exact.
  formats::Vec3f down = formats::DecodeNormal({128, 0});
  EXPECT_NEAR(down.z, -1.0f, 1e-3f);
  // Byte 128 is 3.1539 radians, about 0.0123 past π. So sin gives −0.0123 and z comes out near
  // −0.9999.
  EXPECT_NEAR(down.x, -0.0123f, 1e-3f);
}

TEST(AssetCodec, ColorAndRotationEncodings) {
  // Scaled by 255, rounded to nearest and clamped to 0..65535: 0.25 → 63.75 → 64, 1.2 → 306, while
  // negatives and NaN give 0.
  const std::pair<float, int> colors[] = {{0.0f, 0},   {1.0f, 255},      {0.5f, 128},
                                          {0.25f, 64}, {0.2f, 51},       {1.2f, 306},
                                          {-0.5f, 0},  {1000.0f, 65535}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (auto [value, expected] : colors) EXPECT_EQ(formats::EncodeColor(value), expected) << value;
  EXPECT_FLOAT_EQ(formats::DecodeColor(std::uint16_t{51}), 0.2f);
  EXPECT_FLOAT_EQ(formats::DecodeColor(std::uint16_t{306}), 1.2f);

  formats::Color16 packed = formats::EncodeColor(formats::Color3f{1.0f, 0.5f, 0.0f});
  EXPECT_EQ(packed, (formats::Color16{255, 128, 0}));

  // Scaled by 32767, truncated and clamped to ±32767: 0.5 → 16383.5 → 16383 and 0.7071 → 23169.8 →
  // 23169.
  const std::pair<float, int> rotations[] = {
      {1.0f, 32767},        {-1.0f, -32767}, {0.5f, 16383},   {-0.5f, -16383},
      {0.70710678f, 23169}, {2.0f, 32767},   {-2.0f, -32767}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (auto [value, expected] : rotations) EXPECT_EQ(formats::EncodeRotation(value), expected) << value;
  EXPECT_FLOAT_EQ(formats::DecodeRotation(-32767), -1.0f);
}

TEST(AssetCodec, StoredOrderSwapsTheUpAxis) {
  // Stored order swaps y and z, so applying the swap twice gives back the input.
  formats::Vec3f zUp{1, 2, 3};
  EXPECT_EQ(formats::ToStoredOrder(zUp), (formats::Vec3f{1, 3, 2}));
  EXPECT_EQ(formats::FromStoredOrder(formats::ToStoredOrder(zUp)), zUp);
}

TEST(AssetCodec, FrameFactorIsComputedInFloatingPoint) {
  // 1 − percent/100, floored at 0.1 from 90 percent upward.
  const std::pair<std::uint32_t, float> cases[] = {{0, 1.0f},  {25, 0.75f}, {50, 0.5f}, {90, 0.1f},
                                                   {95, 0.1f}, {100, 0.1f}, {250, 0.1f}};
  for (auto [percent, expected] : cases) EXPECT_FLOAT_EQ(formats::FrameFactorFromPercent(percent), expected) << percent;
}

} // namespace

namespace {

TEST(MaterialBlocks, TextureNamesGoToTheirOwnIndexAndOutOfRangeEntriesAreDropped) {
  // Each name goes to its own index, and a later entry for the same index replaces the earlier
  // one. Index 7 is past the size 3, so far.png is dropped and slot 2 stays empty.
  std::vector<formats::TextureEntry> entries = {{"b.png", 1}, {"a.png", 0}, {"far.png", 7}, {"dup.png", 1}};
  std::vector<std::string> names = formats::TextureNamesByIndex(entries, 3);
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "dup.png", ""}));
}

} // namespace
