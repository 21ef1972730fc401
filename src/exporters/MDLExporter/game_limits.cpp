#include "exporters/MDLExporter/game_limits.h"

#include "formats/asset_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace exporters {

namespace {

// A float's bits with −0 folded onto 0: the loader compares values, and the
// two compare equal.
std::uint32_t Bits(float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); }

// Numbers the entries of a table so that entries the loader sees as equal
// share a number; `keys` holds one key per entry.
template <class Key>
std::vector<std::uint32_t> EqualEntryNumbers(const std::vector<Key>& keys) {
  std::vector<std::uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  std::vector<std::uint32_t> number(keys.size());
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && keys[order[i]] != keys[order[i - 1]]) ++next;
    number[order[i]] = next;
  }
  return number;
}

// The number of distinct values among `values` (sorted in place).
std::size_t DistinctCount(std::vector<std::uint64_t>::iterator begin, std::vector<std::uint64_t>::iterator end) {
  std::sort(begin, end);
  return static_cast<std::size_t>(std::unique(begin, end) - begin);
}

std::size_t MeshVertexCount(const formats::MeshRecord& mesh) {
  const std::size_t corners = mesh.CornerCount();
  const bool hasUV = mesh.hasUV && mesh.cornerUV.size() == corners;
  const bool hasNormals = mesh.hasNormals && mesh.cornerNormal.size() == corners;
  // A loader vertex is a position index with a decoded normal and a texture
  // coordinate (v flipped); the tables' entries are numbered by those values,
  // the last number standing for the default a corner without one gets.
  std::vector<std::array<std::uint32_t, 3>> normalKeys;
  normalKeys.reserve(mesh.normals.size() + 1);
  for (const auto& encoded : mesh.normals) {
    const formats::Vec3f n = formats::DecodeNormal(encoded);
    normalKeys.push_back({Bits(n.x), Bits(n.y), Bits(n.z)});
  }
  normalKeys.push_back({Bits(0.0f), Bits(1.0f), Bits(0.0f)});
  std::vector<std::array<std::uint32_t, 2>> uvKeys;
  uvKeys.reserve(mesh.uvs.size() + 1);
  for (const formats::Vec2f& uv : mesh.uvs) uvKeys.push_back({Bits(uv.u), Bits(-uv.v)});
  uvKeys.push_back({Bits(0.0f), Bits(-0.0f)});
  const std::vector<std::uint32_t> normalNumber = EqualEntryNumbers(normalKeys);
  const std::vector<std::uint32_t> uvNumber = EqualEntryNumbers(uvKeys);

  // (position index, normal number << 32 | uv number) per face corner.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> keys;
  keys.reserve(corners);
  std::uint32_t maxPosition = 0;
  for (const formats::FaceGroup& group : mesh.groups) {
    for (const auto& face : group.faces) {
      for (std::uint32_t corner : face) {
        if (corner >= corners || corner >= mesh.cornerVertex.size()) continue;
        std::uint32_t normal = normalNumber.back();
        if (hasNormals && mesh.cornerNormal[corner] < mesh.normals.size()) {
          normal = normalNumber[mesh.cornerNormal[corner]];
        }
        std::uint32_t uv = uvNumber.back();
        if (hasUV && mesh.cornerUV[corner] < mesh.uvs.size()) uv = uvNumber[mesh.cornerUV[corner]];
        const std::uint32_t position = mesh.cornerVertex[corner];
        maxPosition = std::max(maxPosition, position);
        keys.push_back({position, std::uint64_t{normal} << 32 | uv});
      }
    }
  }
  if (keys.empty()) return 0;
  // Corners grouped by position index (a counting sort while the indices
  // are in a sensible range), then the distinct pairs per position.
  if (maxPosition <= keys.size() + mesh.vertices.size()) {
    std::vector<std::uint32_t> start(std::size_t{maxPosition} + 2, 0);
    for (const auto& key : keys) ++start[std::size_t{key.first} + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<std::uint64_t> pairs(keys.size());
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (const auto& key : keys) pairs[next[key.first]++] = key.second;
    std::size_t count = 0;
    for (std::size_t p = 0; p + 1 < start.size(); ++p) {
      count += DistinctCount(pairs.begin() + start[p], pairs.begin() + start[p + 1]);
    }
    return count;
  }
  std::sort(keys.begin(), keys.end());
  return static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

} // namespace

std::size_t GameVertexCount(const formats::TmdFile& file) {
  std::size_t total = 0;
  for (const formats::MeshRecord& mesh : file.meshes) total += MeshVertexCount(mesh);
  return total;
}

} // namespace exporters
