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
// first; equal values in record order) and starts a new table entry at the
// first record and at every record that differs from the previous one, so an
// entry holds the value of its earliest record (which decides the sign of a
// zero). `cornerCount` sizes the corner tables.
ConsolidatedTable ConsolidateSorted(const std::vector<MD3Vertex>& records, std::size_t cornerCount,
                                    const PercentCallback& progress = {});

// Which corners the records of ConsolidateSortedBySource stand for.
enum class RecordCorners {
  First,      // record r is first-set corner r
  Both,       // record r is corner r of both sets
  Interleaved // record 2c is first-set corner c, record 2c + 1 second-set corner c
};

// Records given by source: record r has the value sources[recordSource[r]]
// (a mesh vertex or map vertex that many corners share). Gives exactly the
// table ConsolidateSorted gives for the records spelt out, but sorts only the
// sources in use. False, with nothing done, when a record names no source or
// a source in use holds a NaN (which equals nothing, not even the other
// records of its own source): those records need ConsolidateSorted.
bool ConsolidateSortedBySource(const std::vector<Point3>& sources, const std::vector<std::uint32_t>& recordSource,
                               RecordCorners corners, std::size_t cornerCount, ConsolidatedTable& table,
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
