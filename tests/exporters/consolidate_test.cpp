// Consolidation of per-corner values: the sorted merge, and the in-order
// merge whose hashed version must match the linear search exactly.

#include "exporters/common/consolidate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace exporters;

std::vector<MD3Vertex> Records(const std::vector<Point3>& values) {
  std::vector<MD3Vertex> records;
  for (std::size_t i = 0; i < values.size(); ++i) records.push_back({values[i], static_cast<std::int32_t>(i)});
  return records;
}

// Tables compared bit for bit (NaN payloads and the sign of zero included).
void ExpectIdentical(const ConsolidatedTable& a, const ConsolidatedTable& b, const char* name) {
  ASSERT_EQ(a.values.size(), b.values.size()) << name;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.values[i].x), std::bit_cast<std::uint32_t>(b.values[i].x)) << name;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.values[i].y), std::bit_cast<std::uint32_t>(b.values[i].y)) << name;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.values[i].z), std::bit_cast<std::uint32_t>(b.values[i].z)) << name;
  }
  EXPECT_EQ(a.cornerIndex, b.cornerIndex) << name;
}

// Seven records go in and the table is read back in descending order. x is compared first, then y:
// (1,0,0) comes before (0,2,0), which comes before (0,0,1), and the NaNs come last. Records 0, 2
// and 4 are all the point (0,0,1), so each of them maps to entry 2.
TEST(Consolidate, SortedMergeRunsFromTheGreatestValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Record 4 differs from records 0 and 2 only in the sign of its zero x, and records 5 and 6 both
  // have a NaN x.
  auto records = Records({{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 2, 0}, {-0.0f, 0, 1}, {nan, 0, 0}, {nan, 0, 0}});
  ConsolidatedTable table = ConsolidateSorted(records, 7);
  ASSERT_EQ(table.values.size(), 5u); // -0 merges with +0; each NaN stays apart
  EXPECT_EQ(table.values[0], (Point3{1, 0, 0}));
  EXPECT_EQ(table.values[1], (Point3{0, 2, 0}));
  // Only z is checked for entry 2, because which zero sign x keeps is the subject of the next
  // test.
  EXPECT_EQ(table.values[2].z, 1.0f);
  EXPECT_TRUE(std::isnan(table.values[3].x) && std::isnan(table.values[4].x));
  EXPECT_EQ(table.cornerIndex[0], 2u);
  EXPECT_EQ(table.cornerIndex[2], 2u);
  EXPECT_EQ(table.cornerIndex[4], 2u);
  EXPECT_EQ(table.cornerIndex[1], 0u);
  EXPECT_EQ(table.cornerIndex[3], 1u);
  // NaN never compares equal, so the two NaN records land in separate entries, and in either
  // order.
  EXPECT_NE(table.cornerIndex[5], table.cornerIndex[6]);
}

TEST(Consolidate, EqualValuesTakeTheSignOfZeroOfTheirEarliestRecord) {
  // However the sort meets them, a run of equal values is represented by
  // its first record: the same values in another order give the other sign.
  std::vector<Point3> values;
  // x is -0 at even i and +0 at odd i, and z is +0 only when i is a multiple of 3. Forward,
  // ordered[0] is (-0,1,+0). Reversed, it is i=199, which gives (+0,1,-0), so both signs flip
  // between the two passes.
  for (int i = 0; i < 200; ++i) values.push_back({i % 2 ? 0.0f : -0.0f, 1, i % 3 ? -0.0f : 0.0f});
  for (bool reversed : {false, true}) {
    std::vector<Point3> ordered = values;
    if (reversed) std::reverse(ordered.begin(), ordered.end());
    // The corner count equals the record count, because Records makes record i corner i.
    ConsolidatedTable table = ConsolidateSorted(Records(ordered), ordered.size());
    // All 200 records merge into one entry, since -0 == +0 for each coordinate.
    ASSERT_EQ(table.values.size(), 1u);
    EXPECT_EQ(std::signbit(table.values[0].x), std::signbit(ordered[0].x)) << reversed;
    EXPECT_EQ(std::signbit(table.values[0].z), std::signbit(ordered[0].z)) << reversed;
  }
}

// Records spelt out from sources, as the per-record merge takes them.
std::vector<MD3Vertex> SpeltOut(const std::vector<Point3>& sources, const std::vector<std::uint32_t>& recordSource,
                                RecordCorners corners) {
  // Each record copies its source's coordinates, and a corner field that is not assigned keeps
  // MD3Vertex's default.
  std::vector<MD3Vertex> records;
  for (std::size_t r = 0; r < recordSource.size(); ++r) {
    const auto i = static_cast<std::int32_t>(r);
    MD3Vertex record{sources[recordSource[r]]};
    if (corners == RecordCorners::First) record.corner = i;
    if (corners == RecordCorners::Both) record.corner = record.corner2 = i;
    // Interleaved packs two records into each corner index. For example, r=4 fills corner 2 of the
    // first set and r=5 fills corner 2 of the second set.
    if (corners == RecordCorners::Interleaved) (r % 2 == 0 ? record.corner : record.corner2) = i / 2;
    records.push_back(record);
  }
  return records;
}

TEST(Consolidate, MergeBySourceEqualsTheMergeOfTheRecords) {
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 random(99);
  struct Case {
    const char* name;
    std::vector<Point3> sources;
    std::size_t records;
  };
  // "no records" checks that the empty input gives the same empty table on both paths.
  std::vector<Case> cases{
      {"no records", {{1, 2, 3}}, 0},
      {"one source", {{1, 2, 3}}, 9},
      {"signed zeros", {{-0.0f, 0, 1}, {0, -0.0f, 1}, {0, 0, 1}, {-0.0f, -0.0f, -0.0f}, {0, 0, 0}}, 60},
      {"infinities and denormals", {{inf, -inf, 0}, {1e-45f, 0, 0}, {-1e-45f, 0, 0}, {inf, -inf, -0.0f}}, 30},
  };
  std::uniform_int_distribution<int> coord(-2, 2);
  for (int n : {7, 300}) {
    // n sources, each used on average three times, so the records far outnumber the sources.
    Case grid{"random grid", {}, static_cast<std::size_t>(n) * 3};
    for (int i = 0; i < n; ++i) {
      // Only five values per axis, and a randomly signed zero y, make many sources coincide or
      // differ only by the sign of zero.
      grid.sources.push_back({coord(random) * 0.5f, coord(random) == 0 ? -0.0f : 0.0f, coord(random) * 0.25f});
    }
    cases.push_back(grid);
  }
  for (const Case& c : cases) {
    // Sources used in a random order, some not at all.
    std::uniform_int_distribution<std::uint32_t> pick(0, static_cast<std::uint32_t>(c.sources.size() / 2 + 1) - 1);
    std::vector<std::uint32_t> recordSource;
    // pick*2 % size picks even source indices, and the top pick wraps to 0. With four sources,
    // picks 0, 1 and 2 give 0, 2 and 0, so sources 1 and 3 are never used.
    for (std::size_t r = 0; r < c.records; ++r) recordSource.push_back(pick(random) * 2 % c.sources.size());
    for (RecordCorners corners : {RecordCorners::First, RecordCorners::Both, RecordCorners::Interleaved}) {
      // Interleaved records fill two corner sets at a time, so 9 records need (9+1)/2 = 5 corners.
      const std::size_t cornerCount = corners == RecordCorners::Interleaved ? (c.records + 1) / 2 : c.records;
      std::vector<int> bySourcePercents, byRecordPercents;
      ConsolidatedTable bySource;
      // Both paths collect their progress percents so their reports can be compared as well as
      // their tables.
      ASSERT_TRUE(ConsolidateSortedBySource(c.sources, recordSource, corners, cornerCount, bySource, [&](int p) {
        bySourcePercents.push_back(p);
      })) << c.name;
      ConsolidatedTable byRecord = ConsolidateSorted(SpeltOut(c.sources, recordSource, corners), cornerCount,
                                                     [&](int p) { byRecordPercents.push_back(p); });
      ExpectIdentical(bySource, byRecord, c.name);
      // The second corner table is compared separately, because ExpectIdentical compares only
      // cornerIndex.
      EXPECT_EQ(bySource.cornerIndex2, byRecord.cornerIndex2) << c.name;
      EXPECT_EQ(bySourcePercents, byRecordPercents) << c.name;
    }
  }
}

TEST(Consolidate, MergeBySourceLeavesNaNAndUnknownSourcesToTheRecordMerge) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Point3> sources{{1, 1, 1}, {nan, 0, 0}, {2, 2, 2}};
  ConsolidatedTable table;
  // A NaN source that no record uses is no obstacle.
  ASSERT_TRUE(ConsolidateSortedBySource(sources, {0, 2, 0}, RecordCorners::First, 3, table));
  // Sources 0 and 2 are used. Descending order puts (2,2,2) first, so records 0 and 2, both using
  // source 0, map to entry 1.
  EXPECT_EQ(table.values, (std::vector<Point3>{{2, 2, 2}, {1, 1, 1}}));
  EXPECT_EQ(table.cornerIndex, (std::vector<std::uint32_t>{1, 0, 1}));
  // A used NaN equals nothing, not even its own source's other records.
  EXPECT_FALSE(ConsolidateSortedBySource(sources, {1, 0, 1}, RecordCorners::First, 3, table));
  // When the source path refuses, the record merge still copes: each NaN record stays on its own,
  // giving three entries.
  EXPECT_EQ(ConsolidateSorted(SpeltOut(sources, {1, 0, 1}, RecordCorners::First), 3).values.size(), 3u);
  // Index 3 is past the end of the three sources, so the call returns false.
  EXPECT_FALSE(ConsolidateSortedBySource(sources, {0, 3}, RecordCorners::First, 2, table));
}

TEST(Consolidate, HashedInOrderMergeEqualsTheLinearSearch) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<std::pair<const char*, std::vector<Point3>>> meshes{
      {"empty", {}},
      {"all equal", std::vector<Point3>(50, Point3{1, 2, 3})},
      {"signed zeros, first index wins", {{-0.0f, 0, 0}, {0, -0.0f, 0}, {0, 0, 0}, {-0.0f, -0.0f, -0.0f}}},
      {"NaN never matches", {{nan, 0, 0}, {nan, 0, 0}, {0, nan, 1}, {1, 1, 1}, {1, 1, 1}}},
      {"infinities and denormals", {{inf, -inf, 0}, {inf, -inf, 0}, {1e-45f, 0, 0}, {1e-45f, 0, 0}, {-1e-45f, 0, 0}}},
  };
  // Random grids with many repeats, and a box-like mesh.
  std::mt19937 random(1234);
  // Seven values on x and y, and z either -0 or 1, allow at most 98 distinct points. This forces
  // heavy repetition at 500 and 3000 values.
  for (int n : {10, 500, 3000}) {
    std::uniform_int_distribution<int> coord(-3, 3);
    std::vector<Point3> values;
    for (int i = 0; i < n; ++i) {
      values.push_back({coord(random) * 0.5f, coord(random) * 0.25f, coord(random) == 0 ? -0.0f : 1.0f});
    }
    meshes.push_back({"random grid", values});
  }
  for (const auto& [name, values] : meshes) {
    auto records = Records(values);
    // The bitwise comparison also requires the hashed path to pick the same zero-signed
    // representative and the same entry order as the linear search.
    ExpectIdentical(ConsolidateInOrder(records, values.size()), ConsolidateInOrderBySearch(records, values.size()),
                    name);
  }
}

TEST(Consolidate, UnmergedKeepsEveryCorner) {
  auto records = Records({{1, 1, 1}, {1, 1, 1}, {0, 0, 0}});
  // Even equal records get their own entries, so the corner table is the identity.
  ConsolidatedTable table = ConsolidateUnmerged(records, 3);
  EXPECT_EQ(table.values.size(), 3u);
  EXPECT_EQ(table.cornerIndex, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(Consolidate, SecondSetCornersGetTheirOwnTable) {
  std::vector<MD3Vertex> records{
      {{0.5f, 0.5f, 0}, 0, -1}, {{0.5f, 0.5f, 0}, -1, 0}, {{1, 1, 0}, -1, 1}, {{0, 0, 0}, 1, -1}};
  // Descending order gives (1,1,0) as 0, (0.5,0.5,0) as 1 and (0,0,0) as 2. First-set corners 0
  // and 1 map to 1 and 2, and second-set corners 0 and 1 map to 1 and 0.
  ConsolidatedTable table = ConsolidateSorted(records, 2);
  ASSERT_EQ(table.values.size(), 3u); // equal coordinates of both sets share one entry
  EXPECT_EQ(table.cornerIndex, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(table.cornerIndex2, (std::vector<std::uint32_t>{1, 0}));
}

TEST(Consolidate, ProgressReportsEachWholePercentOnce) {
  auto records = Records(std::vector<Point3>(300, Point3{}));
  std::vector<int> seen;
  ConsolidateSorted(records, 300, [&](int percent) { seen.push_back(percent); });
  // 300 records give 100 reports, running from 0 to 99; 100 itself is never reported.
  ASSERT_EQ(seen.size(), 100u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 99);
}

} // namespace
