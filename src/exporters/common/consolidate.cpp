/*
 * Merges equal three-float corner values into a value table plus per-corner indices, in four ways:
 * sorted, sorted by shared source, in first-seen order, and one entry per record. Each way sizes
 * its corner tables, walks the records with a PercentTracker for progress, and writes each
 * record's entry index through its corner numbers. Equality is exact float comparison. The sorted
 * paths order entries through DescendingKey, and the in-order paths keep first appearance.
 */
#include "exporters/common/consolidate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace exporters {

namespace {

bool Same(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool HasNaN(const Point3& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

// A sort key per component: ascending keys give the "greater first" order
// of the values (x, then y, then z, larger first) with -0 equal to +0, and
// every NaN after every number, tied with other NaNs, so that a hostile
// value cannot break the sort.
std::uint32_t DescendingKey(float f) {
  // The sign-magnitude bits are mapped to unsigned order, then inverted for descending order.
  // Example: 2.0f (0x40000000) keys to 0x3FFFFFFF and 1.0f (0x3F800000) to 0x407FFFFF, so 2.0
  // sorts first. No number can reach the NaN key.
  if (std::isnan(f)) return 0xFFFFFFFFu;
  // A zero of either sign maps to the bits of +0, so -0 and +0 tie.
  std::uint32_t bits = f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f);
  std::uint32_t ascending = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
  return ~ascending;
}

struct SortEntry {
  std::uint32_t x, y, z;
  std::uint32_t record;
};

bool SortedBefore(const SortEntry& a, const SortEntry& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  if (a.z != b.z) return a.z < b.z;
  // Ties fall back to record number, which makes the order total and repeatable.
  return a.record < b.record; // equal values keep record order
}

SortEntry SortEntryOf(const Point3& v, std::size_t record) {
  return {DescendingKey(v.x), DescendingKey(v.y), DescendingKey(v.z), static_cast<std::uint32_t>(record)};
}

// Reports floor(i / count * 100) whenever it changes; the percentage is only
// worked out again once i reaches the next whole percent.
class PercentTracker {
public:
  // A next_ of the maximum index turns tracking off when there is no callback or no work.
  PercentTracker(const PercentCallback& callback, std::size_t count)
      : callback_(callback),
        count_(count),
        next_(callback && count > 0 ? 0 : std::numeric_limits<std::size_t>::max()) {}
  // Example with count 200: At(0) reports 0 and sets next to 200 × 1 / 100 = 2. PercentOf(2) is 1,
  // so next_ = 2 and the indices 1 and 2 cost nothing extra.
  void At(std::size_t i) {
    if (i < next_) return;
    int percent = PercentOf(i);
    if (percent != last_) {
      last_ = percent;
      callback_(percent);
    }
    // The first index past this percentage.
    std::size_t next = static_cast<std::size_t>(static_cast<double>(count_) * (percent + 1) / 100.0);
    while (next > i + 1 && PercentOf(next - 1) > percent) --next;
    while (next <= i || PercentOf(next) <= percent) ++next;
    next_ = next;
  }

private:
  int PercentOf(std::size_t i) const {
    // The cast truncates, giving floor for non-negative values.
    return static_cast<int>(static_cast<double>(i) / static_cast<double>(count_) * 100.0);
  }

  // Only a reference is held, so the callback must outlive the tracker.
  const PercentCallback& callback_;
  std::size_t count_;
  std::size_t next_;
  int last_ = -1;
};

void Assign(ConsolidatedTable& table, const MD3Vertex& record, std::uint32_t index) {
  // A corner of -1 or one beyond the table is ignored. When several records name a corner, the
  // last write wins.
  if (record.corner >= 0 && static_cast<std::size_t>(record.corner) < table.cornerIndex.size()) {
    table.cornerIndex[static_cast<std::size_t>(record.corner)] = index;
  }
  if (record.corner2 >= 0 && static_cast<std::size_t>(record.corner2) < table.cornerIndex2.size()) {
    table.cornerIndex2[static_cast<std::size_t>(record.corner2)] = index;
  }
}

ConsolidatedTable EmptyTable(const std::vector<MD3Vertex>& records, std::size_t cornerCount) {
  ConsolidatedTable table;
  table.cornerIndex.assign(cornerCount, 0);
  bool secondSet = std::any_of(records.begin(), records.end(), [](const MD3Vertex& r) { return r.corner2 >= 0; });
  // The second table exists only when some record names a second-set corner; otherwise Assign
  // leaves it empty.
  if (secondSet) table.cornerIndex2.assign(cornerCount, 0);
  return table;
}

// The bits of a value with -0 folded onto +0, so equal values hash equally.
struct ValueKey {
  std::uint32_t x, y, z;
  friend bool operator==(const ValueKey&, const ValueKey&) = default;
};

// -0 is folded onto +0 so the two hash and compare equal, matching Same.
std::uint32_t Bits(float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); }

ValueKey KeyOf(const Point3& p) { return {Bits(p.x), Bits(p.y), Bits(p.z)}; }

struct ValueKeyHash {
  std::size_t operator()(const ValueKey& k) const {
    std::uint64_t h = k.x;
    // Each component is mixed in by a 64-bit multiply and xor, and the final shift folds high bits
    // down.
    h = h * 0x9E3779B97F4A7C15ull ^ k.y;
    h = h * 0x9E3779B97F4A7C15ull ^ k.z;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

} // namespace

// Sorting places equal values next to each other, so comparing with the last entry is enough.
// Among -0 and +0, the lower record number sorts first and fixes the stored sign. A NaN never
// equals the previous entry, so each NaN record gets its own entry.
ConsolidatedTable ConsolidateSorted(const std::vector<MD3Vertex>& records, std::size_t cornerCount,
                                    const PercentCallback& progress) {
  ConsolidatedTable table = EmptyTable(records, cornerCount);
  std::vector<SortEntry> order(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) order[i] = SortEntryOf(records[i].v, i);
  std::sort(order.begin(), order.end(), SortedBefore);
  PercentTracker percent(progress, order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    percent.At(i);
    const MD3Vertex& record = records[order[i].record];
    if (table.values.empty() || !Same(record.v, table.values.back())) table.values.push_back(record.v);
    Assign(table, record, static_cast<std::uint32_t>(table.values.size() - 1));
  }
  return table;
}

bool ConsolidateSortedBySource(const std::vector<Point3>& sources, const std::vector<std::uint32_t>& recordSource,
                               RecordCorners corners, std::size_t cornerCount, ConsolidatedTable& table,
                               const PercentCallback& progress) {
  // Each source stands in the sort for its earliest record, which is where
  // the per-record sort would start its run of equal values.
  constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
  // Record numbers and the unused marker share uint32, so a count that could collide with the
  // marker is refused.
  if (recordSource.size() >= kUnused) return false;
  std::vector<std::uint32_t> firstRecord(sources.size(), kUnused);
  std::size_t used = 0;
  for (std::size_t r = 0; r < recordSource.size(); ++r) {
    const std::uint32_t s = recordSource[r];
    if (s >= sources.size()) return false;
    if (firstRecord[s] == kUnused) {
      firstRecord[s] = static_cast<std::uint32_t>(r);
      ++used;
    }
  }
  std::vector<SortEntry> order;
  order.reserve(used);
  for (std::size_t s = 0; s < sources.size(); ++s) {
    if (firstRecord[s] == kUnused) continue;
    // Every check runs before table is reset, so a false return leaves the caller's table as it
    // was.
    if (HasNaN(sources[s])) return false;
    order.push_back(SortEntryOf(sources[s], firstRecord[s]));
  }
  std::sort(order.begin(), order.end(), SortedBefore);

  table = ConsolidatedTable{};
  std::vector<std::uint32_t>& entryOf = firstRecord; // reused: a used source's table index
  for (const SortEntry& entry : order) {
    // entry.record is a source's earliest record, so this is the value that record would have had.
    const Point3& value = sources[recordSource[entry.record]];
    if (table.values.empty() || !Same(value, table.values.back())) table.values.push_back(value);
    entryOf[recordSource[entry.record]] = static_cast<std::uint32_t>(table.values.size() - 1);
  }

  table.cornerIndex.assign(cornerCount, 0);
  // The second table exists when some record names a second-set corner.
  const std::size_t firstSecond = corners == RecordCorners::Interleaved ? 1 : 0;
  // This mirrors EmptyTable. Both needs one record, and Interleaved needs record 1, the first
  // second-set corner.
  if (corners != RecordCorners::First && recordSource.size() > firstSecond) table.cornerIndex2.assign(cornerCount, 0);
  PercentTracker percent(progress, recordSource.size());
  for (std::size_t r = 0; r < recordSource.size(); ++r) {
    percent.At(r);
    const std::uint32_t index = entryOf[recordSource[r]];
    switch (corners) {
      case RecordCorners::First:
        if (r < cornerCount) table.cornerIndex[r] = index;
        break;
      case RecordCorners::Both:
        if (r < cornerCount) table.cornerIndex[r] = table.cornerIndex2[r] = index;
        break;
      case RecordCorners::Interleaved:
        // Example: r = 5 goes to second-set corner 2, and r = 4 goes to first-set corner 2.
        if (r / 2 < cornerCount) (r % 2 == 0 ? table.cornerIndex : table.cornerIndex2)[r / 2] = index;
        break;
    }
  }
  return true;
}

ConsolidatedTable ConsolidateInOrder(const std::vector<MD3Vertex>& records, std::size_t cornerCount,
                                     const PercentCallback& progress) {
  ConsolidatedTable table = EmptyTable(records, cornerCount);
  std::unordered_map<ValueKey, std::uint32_t, ValueKeyHash> firstIndex;
  firstIndex.reserve(records.size());
  PercentTracker percent(progress, records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    percent.At(i);
    const Point3& value = records[i].v;
    std::uint32_t index = static_cast<std::uint32_t>(table.values.size());
    if (HasNaN(value)) {
      // A NaN is never put in the map, so no later record can match it.
      table.values.push_back(value); // equal to nothing: always a new entry
    } else {
      // The index offered is the next entry's position, so an existing key returns its first
      // entry's index instead.
      auto [it, inserted] = firstIndex.try_emplace(KeyOf(value), index);
      if (inserted) {
        table.values.push_back(value);
      } else {
        index = it->second;
      }
    }
    Assign(table, records[i], index);
  }
  return table;
}

ConsolidatedTable ConsolidateInOrderBySearch(const std::vector<MD3Vertex>& records, std::size_t cornerCount,
                                             const PercentCallback& progress) {
  ConsolidatedTable table = EmptyTable(records, cornerCount);
  PercentTracker percent(progress, records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    percent.At(i);
    const Point3& value = records[i].v;
    std::size_t index = 0;
    while (index < table.values.size() && !Same(table.values[index], value)) ++index;
    if (index == table.values.size()) table.values.push_back(value);
    Assign(table, records[i], static_cast<std::uint32_t>(index));
  }
  return table;
}

ConsolidatedTable ConsolidateUnmerged(const std::vector<MD3Vertex>& records, std::size_t cornerCount) {
  ConsolidatedTable table = EmptyTable(records, cornerCount);
  table.values.reserve(records.size());
  for (const MD3Vertex& record : records) {
    // The index is taken before push_back, so it is the position the value is about to take.
    Assign(table, record, static_cast<std::uint32_t>(table.values.size()));
    table.values.push_back(record.v);
  }
  return table;
}

} // namespace exporters
