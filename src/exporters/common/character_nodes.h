#pragma once
// What the skinned mesh and skinned animation exporters share: the node
// selection by name rules (prefix and tag lists, the 'Bip' rule, helpers as
// tags, "tag_" meshes), the bone table built from the skins, bone
// transforms with their scale removed, and the 30-byte transform record.

#include "exporters/common/export_frame.h"
#include "exporters/common/host.h"
#include "formats/tsm.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace exporters {

// Defaults of the name lists when they are empty at export time.
inline constexpr const char* kDefaultMeshPrefix = "m_";
inline constexpr const char* kDefaultTagName = "t_";
inline constexpr const char* kEmptyMeshCaption = "EMPTY!";
inline constexpr const char* kMirroredBoneCaption = "Mirrored Bone";

// The name lists an export uses: the options' lists, or the defaults.
struct CharacterNameRules {
  bool onlyPrefixes = true;
  std::vector<std::string> prefixes;
  bool onlyTags = false;
  std::vector<std::string> tags;
  bool ignoreBip = true;
  bool helpersAsTags = true;

  static CharacterNameRules From(const ExportOptions& options);
};

// A point helper or a dummy.
bool IsTagHelperObject(const Object& object);
// The node list test of the skinned exporters.
bool EntersCharacterNodeList(const INode& node, const CharacterNameRules& rules);

struct CharacterNodes {
  std::vector<INode*> tags;   // "tag_" names and helpers, in list order
  std::vector<INode*> meshes; // the rest, when their mesh has faces
  std::size_t listed = 0;     // nodes in the node list before the split
};

// Builds the node list and splits it. A mesh without faces is dropped with
// the "EMPTY!" box naming it.
CharacterNodes SelectCharacterNodes(const ExportContext& context);

// The bones met in the skins, in discovery order; node lookups by hash.
class BoneTable {
public:
  // The node's index, appending it when new.
  int Add(INode* node);
  int IndexOf(const INode* node) const;
  const std::vector<INode*>& Nodes() const { return nodes_; }
  std::size_t Size() const { return nodes_.size(); }
  bool Empty() const { return nodes_.empty(); }

  // When the first bone is not the scene root: climbs from it while the
  // parent is not the scene root and appends the topmost node reached.
  void AddTopOfFirstBone();
  // Byte-wise ascending by name; equal names keep their order.
  void SortByName();
  // Per entry its parent's index, -1 for the scene root or no parent; a
  // parent missing from the table is appended (and handled in turn).
  std::vector<int> ResolveParents();
  // Names held by more than one bone, each once, in table order.
  std::vector<std::string> DuplicateNames() const;

private:
  void Reindex();

  std::vector<INode*> nodes_;
  std::unordered_map<const INode*, int> index_;
};

// The error text for bones that share a name (animations match bones by
// name, so such a skeleton cannot be exported).
std::string DuplicateBoneNamesError(const std::vector<std::string>& names);

// The bones of one skinned mesh node's vertices, discovered in face-corner
// order into `bones`. A node without a skin adds nothing.
void DiscoverSkinBones(const INode& node, BoneTable& bones);

// Rotation and translation of an affine matrix rebuilt without its scale
// (a mirror is dropped with the scale).
Matrix3 WithoutScale(const Matrix3& m);
// `world` relative to `parentWorld`: world × parentWorld⁻¹, or the
// identity when both are equal.
Matrix3 RelativeTo(const Matrix3& world, const Matrix3& parentWorld);
// A bone's bind-pose world transform: the host's bind pose when it has one,
// else the world transform at time 0.
Matrix3 BoneBindPose(const INode& bone);
// The same with its scale removed.
Matrix3 BoneBindWorld(const INode& bone);

// Translation row and the three normalised rotation rows (first, third,
// second) in stored order.
formats::TransformRecord EncodeTransform(const Matrix3& m);

// Reports each bone whose world transform is mirrored once, as a box, when
// warnings are shown.
class MirroredBoneWarnings {
public:
  MirroredBoneWarnings(HostUI& ui, bool show) : ui_(ui), show_(show) {}
  void Check(const INode& bone, const Matrix3& world);

private:
  HostUI& ui_;
  bool show_;
  std::unordered_map<const INode*, bool> reported_;
};

// One pose of the bone table: every bone's world transform as `world`
// gives it (mirrored ones reported), with its scale removed, into `out` by
// table entry.
void PoseWorlds(const BoneTable& bones, MirroredBoneWarnings& mirrored,
                const std::function<Matrix3(const INode&)>& world, std::vector<Matrix3>& out);

// The transform records of one pose (`worlds` from PoseWorlds), appended in
// table order: a bone with a parent bone relative to it (RelativeTo); one
// without relative to `rootParent(i)` when that gives a transform, else its
// world transform.
void AppendBoneRecords(const std::vector<Matrix3>& worlds, const std::vector<int>& parents,
                       const std::function<std::optional<Matrix3>(std::size_t)>& rootParent,
                       std::vector<formats::TransformRecord>& out);

} // namespace exporters
