#pragma once
// Merging equal per-corner values into shared tables. Every face corner
// makes one record (the exporter's `MD3Vertex`): a three-float value and the
// number of the corner it came from (3f + c). Consolidation fills a value
// table and, per corner, the index of its value in that table.
//
// Equality is exact float equality: +0 equals -0 and a NaN equals nothing,
// not even itself.

#include "exporters/common/host_math.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace exporters {

struct MD3Vertex {
  Point3 v;
  std::int32_t corner = -1;  // first-set corner number, -1 for none
  std::int32_t corner2 = -1; // second-set corner number (scene light-map set), -1 for none
};

// Called with each new whole percentage of the work done.
using PercentCallback = std::function<void(int percent)>;

struct ConsolidatedTable {
  std::vector<Point3> values;
  std::vector<std::uint32_t> cornerIndex;  // by first-set corner number
  std::vector<std::uint32_t> cornerIndex2; // by second-set corner number (when used)
};

// Walks the records sorted "greater" first (x, then y, then z, larger
// first) and starts a new table entry at the first record and at every
// record that differs from the previous one. `cornerCount` sizes the corner
// tables.
ConsolidatedTable ConsolidateSorted(const std::vector<MD3Vertex>& records, std::size_t cornerCount,
                                    const PercentCallback& progress = {});

// Keeps corner order: each value is looked up among the entries made so far
// (first match wins) and appended when new. Linear time through a hash on
// the values' bits.
ConsolidatedTable ConsolidateInOrder(const std::vector<MD3Vertex>& records, std::size_t cornerCount,
                                     const PercentCallback& progress = {});

// The same result by a linear search of the entries made so far (quadratic);
// kept as the reference the hashed version is checked against.
ConsolidatedTable ConsolidateInOrderBySearch(const std::vector<MD3Vertex>& records, std::size_t cornerCount,
                                             const PercentCallback& progress = {});

// Every record becomes its own entry, in record order.
ConsolidatedTable ConsolidateUnmerged(const std::vector<MD3Vertex>& records, std::size_t cornerCount);

} // namespace exporters
