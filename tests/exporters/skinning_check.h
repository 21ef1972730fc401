#pragma once
// A small skinning of exported characters for the tests (the game's own
// skinning runtime checks the same files once it is wired in): a .tsm's
// vertices posed by its bind records or by one sample of a .tsa, bones
// matched by name. Matrices are rebuilt as the file formats describe them:
// rows axisX, axisY, axisZ and the translation times the scale, in the
// stored (x, z, y) frame.

#include "exporters/common/host_math.h"
#include "formats/tsa.h"
#include "formats/tsm.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace test {

inline exporters::Matrix3 FromRecord(const formats::TransformRecord& record, float scale) {
  auto rows = formats::DecodeRotationRows(record);
  auto point = [](formats::Vec3f v) { return exporters::Point3{v.x, v.y, v.z}; };
  return {point(rows[0]), point(rows[1]), point(rows[2]), point(record.translation) * scale};
}

// World matrices of the .tsm's bones: the .tsa sample's local transforms
// where the animation has the bone, else the bind records.
inline std::vector<exporters::Matrix3> PoseBones(const formats::TsmFile& tsm, const formats::TsaFile* tsa,
                                                 std::size_t sample) {
  std::unordered_map<std::string, std::size_t> animated;
  if (tsa) {
    for (std::size_t i = 0; i < tsa->boneNames.size(); ++i) animated.try_emplace(tsa->boneNames[i], i);
  }
  const std::size_t count = tsm.bones.size();
  std::vector<exporters::Matrix3> world(count);
  std::vector<bool> done(count, false);
  // Parents may come after their children in the table; resolve on demand.
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < count; ++i) {
    stack.push_back(i);
    while (!stack.empty()) {
      std::size_t b = stack.back();
      const formats::TsmBone& bone = tsm.bones[b];
      if (bone.parent >= 0 && !done[static_cast<std::size_t>(bone.parent)]) {
        stack.push_back(static_cast<std::size_t>(bone.parent));
        continue;
      }
      stack.pop_back();
      if (done[b]) continue;
      auto it = animated.find(bone.name);
      exporters::Matrix3 local = it != animated.end() ? FromRecord(tsa->BoneSample(sample, it->second), tsm.scale)
                                                      : FromRecord(bone.bind, tsm.scale);
      world[b] = bone.parent >= 0 ? local * world[static_cast<std::size_t>(bone.parent)] : local;
      done[b] = true;
    }
  }
  return world;
}

// Every vertex of every mesh: Σ weight × (offset × scale) × bone world, in
// the stored frame.
// Vertices without influences are left out with `boundOnly`.
inline std::vector<exporters::Point3> SkinnedVertices(const formats::TsmFile& tsm, const formats::TsaFile* tsa,
                                                      std::size_t sample, bool boundOnly = false) {
  const std::vector<exporters::Matrix3> world = PoseBones(tsm, tsa, sample);
  std::vector<exporters::Point3> out;
  for (const formats::TsmMesh& mesh : tsm.meshes) {
    std::size_t next = 0;
    for (std::uint32_t count : mesh.influenceCounts) {
      exporters::Point3 sum;
      for (std::uint32_t i = 0; i < count; ++i, ++next) {
        const formats::TsmInfluence& influence = mesh.influences[next];
        exporters::Point3 offset{influence.offset.x, influence.offset.y, influence.offset.z};
        sum = sum + world[influence.bone].PointTransform(offset * tsm.scale) * influence.weight;
      }
      if (count > 0 || !boundOnly) out.push_back(sum);
    }
  }
  return out;
}

// The largest distance from a point of `a` to its nearest point of `b`, and
// back: zero when both hold the same points.
inline float Hausdorff(const std::vector<exporters::Point3>& a, const std::vector<exporters::Point3>& b) {
  auto oneWay = [](const std::vector<exporters::Point3>& from, const std::vector<exporters::Point3>& to) {
    float worst = 0.0f;
    for (const exporters::Point3& p : from) {
      float best = std::numeric_limits<float>::max();
      for (const exporters::Point3& q : to) best = std::min(best, exporters::Length(p - q));
      worst = std::max(worst, best);
    }
    return worst;
  };
  if (a.empty() || b.empty()) return a.empty() && b.empty() ? 0.0f : std::numeric_limits<float>::max();
  return std::max(oneWay(a, b), oneWay(b, a));
}

inline exporters::Point3 StoredPoint(exporters::Point3 zUp) { return {zUp.x, zUp.z, zUp.y}; }

} // namespace test
