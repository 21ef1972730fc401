#include "exporters/MDLExporter/game_limits.h"

#include "formats/asset_codec.h"

#include <bit>
#include <cstdint>
#include <unordered_set>

namespace exporters {

namespace {

// A float's bits with −0 folded onto 0: the loader compares values, and the
// two compare equal.
std::uint64_t Bits(float f) { return f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f); }

struct VertexKey {
  std::uint32_t position;
  std::uint64_t normalXY, normalZU, v;
  friend bool operator==(const VertexKey&, const VertexKey&) = default;
};

struct VertexKeyHash {
  std::size_t operator()(const VertexKey& k) const {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint64_t part : {std::uint64_t{k.position}, k.normalXY, k.normalZU, k.v})
      h = (h ^ part) * 0x100000001B3ull;
    return static_cast<std::size_t>(h);
  }
};

} // namespace

std::size_t GameVertexCount(const formats::TmdFile& file) {
  std::size_t total = 0;
  for (const formats::MeshRecord& mesh : file.meshes) {
    const std::size_t corners = mesh.CornerCount();
    const bool hasUV = mesh.hasUV && mesh.cornerUV.size() == corners;
    const bool hasNormals = mesh.hasNormals && mesh.cornerNormal.size() == corners;
    std::unordered_set<VertexKey, VertexKeyHash> seen;
    for (const formats::FaceGroup& group : mesh.groups) {
      for (const auto& face : group.faces) {
        for (std::uint32_t corner : face) {
          if (corner >= corners || corner >= mesh.cornerVertex.size()) continue;
          formats::Vec3f normal{0, 1, 0};
          if (hasNormals && mesh.cornerNormal[corner] < mesh.normals.size()) {
            normal = formats::DecodeNormal(mesh.normals[mesh.cornerNormal[corner]]);
          }
          formats::Vec2f uv;
          if (hasUV && mesh.cornerUV[corner] < mesh.uvs.size()) uv = mesh.uvs[mesh.cornerUV[corner]];
          seen.insert({mesh.cornerVertex[corner], Bits(normal.x) << 32 | Bits(normal.y),
                       Bits(normal.z) << 32 | Bits(uv.u), Bits(-uv.v)});
        }
      }
    }
    total += seen.size();
  }
  return total;
}

} // namespace exporters
