#pragma once
// The bone tree of a skinned mesh. The skeleton makes its own root bone
// ("QHRoot", identity matrices); the file's top-level bones are its
// children. Bones are kept in one list in depth-first order (a parent
// always before its children), so a world update is one pass and a search
// by name in list order is the depth-first search.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/math.h"

namespace formats {
struct TsmBone;
struct TransformRecord;
} // namespace formats

namespace skin {

inline constexpr std::uint32_t kNoBone = 0xFFFFFFFFu;

struct Bone {
  std::string name;
  render::Matrix local;                // relative to the parent; row 3 the translation
  render::Matrix bind;                 // `local` as loaded
  render::Matrix world;                // local x parent's world
  std::uint32_t parent = kNoBone;      // index in the skeleton's list
  std::vector<std::uint32_t> children; // in file order
  std::uint32_t fileIndex = kNoBone;   // index in the file's bone table
};

// The matrix of a stored transform (bone records of .tsm files and bone
// samples of .tsa files alike): rows axisX, axisY, axisZ, each component
// / 32767, and the translation times `scale` in row 3. The stored rows are
// already in the game's frame: axisY holds the source's up axis.
render::Matrix RecordMatrix(const formats::TransformRecord& record, float scale);

class Skeleton {
public:
  static constexpr const char* kRootName = "QHRoot";

  Skeleton();

  // Rebuilds the tree from a file's bone table (parents must form a forest,
  // as the reader checks; a bone whose parent is out of range becomes a
  // top-level bone). Bind matrices are the records' with translations times
  // `scale`; world matrices are updated.
  void Build(const std::vector<formats::TsmBone>& bones, float scale);

  // world = local x parent's world for every bone, the root's parent being
  // the identity.
  void UpdateWorld();
  // Every bone's local back to its bind matrix.
  void ResetToBind();

  // The first bone of that name in depth-first order (the root is tested
  // first); kNoBone when there is none.
  std::uint32_t FindBone(std::string_view name) const;
  bool HasBone(std::string_view name) const { return FindBone(name) != kNoBone; }

  // All bones, the root first.
  const std::vector<Bone>& Bones() const { return bones_; }
  std::vector<Bone>& Bones() { return bones_; }
  std::size_t Size() const { return bones_.size(); }
  // The bones of the file, by file index: their place in Bones().
  const std::vector<std::uint32_t>& FileBones() const { return fileBones_; }
  std::size_t FileBoneCount() const { return fileBones_.size(); }
  // The world matrix of every file bone in the bind pose, by file index.
  const std::vector<render::Matrix>& BindWorld() const { return bindWorld_; }

private:
  std::vector<Bone> bones_;
  std::vector<std::uint32_t> fileBones_;
  std::vector<render::Matrix> bindWorld_;
};

} // namespace skin
