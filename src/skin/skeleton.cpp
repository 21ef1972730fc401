/*
 * Builds a bone hierarchy from a .tsm file's bones under a root at index 0 and keeps a local, a
 * bind and a world matrix for each bone. Build places bones depth-first and records each file
 * bone's skeleton index in fileBones_. It then computes world matrices and stores the bind-pose
 * world matrix of each file bone. UpdateWorld depends on every parent coming before its children,
 * which the order of placement ensures.
 */
#include "skin/skeleton.h"

#include "formats/tsm.h"

namespace skin {

render::Matrix RecordMatrix(const formats::TransformRecord& record, float scale) {
  const std::array<formats::Vec3f, 3> rows = formats::DecodeRotationRows(record);
  render::Matrix m;
  for (int r = 0; r < 3; ++r) {
    m.m[r][0] = rows[r].x;
    m.m[r][1] = rows[r].y;
    m.m[r][2] = rows[r].z;
    m.m[r][3] = 0.0f;
  }
  // Only the translation is scaled; the rotation rows are used as decoded.
  m.m[3][0] = record.translation.x * scale;
  m.m[3][1] = record.translation.y * scale;
  m.m[3][2] = record.translation.z * scale;
  m.m[3][3] = 1.0f;
  return m;
}

Skeleton::Skeleton() {
  Bone root;
  root.name = kRootName;
  bones_.push_back(std::move(root));
}

void Skeleton::Build(const std::vector<formats::TsmBone>& bones, float scale) {
  // Keeps only the root, so Build can be called again on the same skeleton.
  bones_.resize(1);
  bones_[0].children.clear();
  fileBones_.assign(bones.size(), kNoBone);
  bindWorld_.clear();

  // Children of every file bone in file order; top-level bones hang from
  // the root (index bones.size() here).
  const std::size_t count = bones.size();
  std::vector<std::vector<std::uint32_t>> children(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t parent = bones[i].parent;
    // A negative, out-of-range or self parent makes the bone top-level, hung from the root.
    const bool valid = parent >= 0 && static_cast<std::size_t>(parent) < count && static_cast<std::size_t>(parent) != i;
    children[valid ? static_cast<std::size_t>(parent) : count].push_back(static_cast<std::uint32_t>(i));
  }
  // Depth-first, children in file order. A parent cycle (refused by the
  // reader) leaves its bones unplaced; they are hung from the root below.
  struct Pending {
    std::uint32_t file;
    std::uint32_t parent;
  };
  std::vector<Pending> stack;
  auto pushChildren = [&](std::size_t of, std::uint32_t parentIndex) {
    const auto& list = children[of];
    // Pushed in reverse so the stack pops the children in file order.
    for (auto it = list.rbegin(); it != list.rend(); ++it) stack.push_back({*it, parentIndex});
  };
  auto place = [&](std::uint32_t file, std::uint32_t parentIndex) {
    const auto index = static_cast<std::uint32_t>(bones_.size());
    Bone bone;
    bone.name = bones[file].name;
    bone.bind = bone.local = RecordMatrix(bones[file].bind, scale);
    bone.parent = parentIndex;
    bone.fileIndex = file;
    bones_.push_back(std::move(bone));
    bones_[parentIndex].children.push_back(index);
    fileBones_[file] = index;
    pushChildren(file, index);
  };
  auto drain = [&] {
    while (!stack.empty()) {
      const Pending next = stack.back();
      stack.pop_back();
      // In a parent cycle, the first bone placed is reached again as a descendant; this check
      // skips it and so ends the cycle.
      if (fileBones_[next.file] == kNoBone) place(next.file, next.parent);
    }
  };
  pushChildren(count, 0);
  drain();
  // Bones not reached from the root, which are only those in parent cycles, are hung from the root
  // here in file order, each with its descendants.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (fileBones_[i] != kNoBone) continue;
    place(i, 0);
    drain();
  }
  UpdateWorld();
  bindWorld_.reserve(count);
  // bindWorld_ is indexed by file bone, not by skeleton index; by this point every file bone has
  // been placed.
  for (std::uint32_t index : fileBones_) bindWorld_.push_back(bones_[index].world);
}

void Skeleton::UpdateWorld() {
  for (Bone& bone : bones_) {
    // Parents always sit earlier in bones_ than their children, so one forward pass sees each
    // parent's world matrix already updated; world is local times the parent's world.
    bone.world = bone.parent == kNoBone ? bone.local : bone.local * bones_[bone.parent].world;
  }
}

void Skeleton::ResetToBind() {
  for (Bone& bone : bones_) bone.local = bone.bind;
}

std::uint32_t Skeleton::FindBone(std::string_view name) const {
  for (std::size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i].name == name) return static_cast<std::uint32_t>(i);
  return kNoBone;
}

} // namespace skin
