/*
 * Seeded random numbers: floats between two bounds given in either order, 15-bit draws that repeat
 * for a repeated seed, and inclusive integer ranges.
 */
#include "base/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

TEST(Random, FloatStaysInRangeEitherWayRound) {
  base::SeedRandom(7);
  // {10, 2} is a reversed range. Near 1e6 adjacent floats are 0.0625 apart, so that range holds
  // only about 16 values and rounding must not leave it.
  const std::pair<float, float> ranges[] = {{0.0f, 1.0f}, {-5.0f, 5.0f}, {10.0f, 2.0f}, {1e6f, 1e6f + 1.0f}};
  for (auto [a, b] : ranges) {
    float low = std::min(a, b), high = std::max(a, b);
    for (int i = 0; i < 5000; ++i) {
      float value = base::RandomFloat(a, b);
      ASSERT_GE(value, low) << a << " " << b;
      ASSERT_LE(value, high) << a << " " << b;
    }
  }
  // An empty range gives its bound back exactly.
  EXPECT_EQ(base::RandomFloat(3.5f, 3.5f), 3.5f);
  EXPECT_EQ(base::RandomFloat(-0.0f, 0.0f), -0.0f);
}

TEST(Random, DrawsAreFifteenBitsAndReproducible) {
  base::SeedRandom(1234);
  std::vector<int> first;
  int highest = 0;
  for (int i = 0; i < 20000; ++i) {
    int draw = base::RandomDraw();
    ASSERT_GE(draw, 0);
    ASSERT_LE(draw, 32767);
    highest = std::max(highest, draw);
    if (i < 10) first.push_back(draw);
  }
  // In 20000 draws some value above 32000 appears, which shows the top of the 0..32767 range is
  // actually reached.
  EXPECT_GT(highest, 32000);
  // Seeding again with the same value must repeat the first ten draws in order.
  base::SeedRandom(1234);
  for (int expected : first) EXPECT_EQ(base::RandomDraw(), expected);
}

TEST(Random, IntCoversItsInclusiveRange) {
  base::SeedRandom(99);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int value = base::RandomInt(-2, 3);
    ASSERT_GE(value, -2);
    ASSERT_LE(value, 3);
    seen.insert(value);
  }
  // All six values from -2 to 3 appear, so both ends of the inclusive range are reachable.
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(base::RandomInt(4, 4), 4);
  EXPECT_EQ(base::RandomInt(9, 2), 9); // a >= b gives a
  for (int i = 0; i < 1000; ++i) {
    // The span from INT_MIN to INT_MAX holds 2^32 values, more than an int can hold.
    int wide = base::RandomInt(INT_MIN, INT_MAX); // no overflow in the span
    (void)wide;
    int big = base::RandomInt(0, 1000000);
    ASSERT_GE(big, 0);
    ASSERT_LE(big, 1000000);
  }
}

} // namespace
