/*
 * Selects the nodes the skinned exporters write, builds their bone table and turns bone transforms
 * into scale-free transform records. SelectCharacterNodes enumerates the scene through
 * EntersCharacterNodeList and splits the result into tags and meshes. DiscoverSkinBones fills a
 * BoneTable from each mesh's skin. AddTopOfFirstBone, SortByName and ResolveParents then shape
 * that table. PoseWorlds and AppendBoneRecords encode one pose by table entry. The parent indices
 * from ResolveParents are positions in the table, so the table must not be reordered between that
 * call and AppendBoneRecords.
 */
#include "exporters/common/character_nodes.h"

#include <algorithm>
#include <unordered_set>

namespace exporters {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  // The size test runs first, so compare never reads past the end of text.
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A "tag_" name counts as a tag whatever the tag list holds; the list only narrows such names when
// onlyTags is set.
bool IsTagName(const std::string& name) { return StartsWith(name, "tag_"); }

bool InList(const std::string& name, const std::vector<std::string>& list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

// An empty list is replaced by its one default even when its only-flag is off. Example: no
// prefixes gives {"m_"}.
CharacterNameRules CharacterNameRules::From(const ExportOptions& options) {
  CharacterNameRules rules;
  rules.onlyPrefixes = options.onlyPrefixes;
  rules.prefixes = options.prefixes;
  if (rules.prefixes.empty()) rules.prefixes = {kDefaultMeshPrefix};
  rules.onlyTags = options.onlyTags;
  rules.tags = options.tags;
  if (rules.tags.empty()) rules.tags = {kDefaultTagName};
  rules.ignoreBip = options.ignoreBip;
  rules.helpersAsTags = options.helpersAsTags;
  return rules;
}

bool IsTagHelperObject(const Object& object) {
  if (object.SuperClassID() != kHelperClassId) return false;
  Class_ID id = object.ClassID();
  return id == kPointHelperClassId || id == kDummyClassId;
}

// The tests run in a fixed order. With helpersAsTags on, a helper node is decided only by the
// helper branch. A helper that is neither a point nor a dummy is rejected. Tag lists match whole
// names exactly, while prefixes match starts. Example: with onlyTags on and tags {"t_"}, a point
// helper named "t_head" is rejected.
bool EntersCharacterNodeList(const INode& node, const CharacterNameRules& rules) {
  // The object is evaluated at time 0; a node with no object never enters.
  const Object* object = node.EvalWorldState(0);
  if (!object) return false;
  const std::string name = node.GetName();
  if (rules.helpersAsTags && object->SuperClassID() == kHelperClassId) {
    if (!IsTagHelperObject(*object)) return false;
    return !rules.onlyTags || InList(name, rules.tags);
  }
  if (!object->CanConvertToType(kTriObjectClassId)) return false;
  // The "Bip" test is case-sensitive and only reached by non-helper branches.
  if (rules.ignoreBip && StartsWith(name, "Bip")) return false;
  if (IsTagName(name)) return !rules.onlyTags || InList(name, rules.tags);
  // With onlyPrefixes off, every remaining mesh-convertible node enters.
  if (!rules.onlyPrefixes) return true;
  return std::any_of(rules.prefixes.begin(), rules.prefixes.end(),
                     [&](const std::string& prefix) { return StartsWith(name, prefix); });
}

CharacterNodes SelectCharacterNodes(const ExportContext& context) {
  const CharacterNameRules rules = CharacterNameRules::From(*context.options);
  MySceneEnumProc list(*context.scene, context.selectedOnly,
                       [&](INode* node) { return EntersCharacterNodeList(*node, rules); });
  CharacterNodes out;
  out.listed = list.Nodes().size();
  for (INode* node : list.Nodes()) {
    const Object* object = node->EvalWorldState(0);
    // The list filter does not record why a node entered, so the tag test is repeated here. A
    // point or dummy object lands in tags even when helpersAsTags is off.
    if (IsTagName(node->GetName()) || (object && IsTagHelperObject(*object))) {
      out.tags.push_back(node);
    } else if (object && object->MeshFaceCount(0) > 0) {
      out.meshes.push_back(node);
    } else {
      context.ui->MessageBox(node->GetName(), kEmptyMeshCaption);
    }
  }
  return out;
}

// try_emplace offers the current size as the index, so a node already present keeps its index.
// Example: with the table [A, B], Add(A) gives 0 and Add(C) appends C and gives 2.
int BoneTable::Add(INode* node) {
  auto [it, inserted] = index_.try_emplace(node, static_cast<int>(nodes_.size()));
  if (inserted) nodes_.push_back(node);
  return it->second;
}

int BoneTable::IndexOf(const INode* node) const {
  auto it = index_.find(node);
  return it == index_.end() ? -1 : it->second;
}

// Example: for root → Pelvis → Spine with Spine first, the climb stops at Pelvis. If Pelvis is
// already in the table, Add returns its index and nothing is appended.
void BoneTable::AddTopOfFirstBone() {
  if (nodes_.empty() || nodes_.front()->IsRootNode()) return;
  INode* top = nodes_.front();
  // A host cannot make a cycle of parents; the climb is bounded all the same.
  for (std::size_t steps = 0; steps < (std::size_t{1} << 20); ++steps) {
    INode* parent = top->GetParentNode();
    if (!parent || parent->IsRootNode()) break;
    top = parent;
  }
  Add(top);
}

// stable_sort keeps equal names in table order. Reindex is needed because index_ still maps nodes
// to their old positions.
void BoneTable::SortByName() {
  std::vector<std::pair<std::string, INode*>> named;
  named.reserve(nodes_.size());
  for (INode* node : nodes_) named.emplace_back(node->GetName(), node);
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < named.size(); ++i) nodes_[i] = named[i].second;
  Reindex();
}

void BoneTable::Reindex() {
  index_.clear();
  for (std::size_t i = 0; i < nodes_.size(); ++i) index_[nodes_[i]] = static_cast<int>(i);
}

// The loop bound is re-read each pass, so parents appended by Add are resolved in turn, up to the
// node below the scene root. node is a copied pointer, so reallocation in Add does not affect it.
// Example: from [Hand], Arm is appended at 1 and parents[0] = 1.
std::vector<int> BoneTable::ResolveParents() {
  std::vector<int> parents;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    INode* node = nodes_[i];
    INode* parent = node->IsRootNode() ? nullptr : node->GetParentNode();
    if (!parent || parent->IsRootNode()) {
      parents.push_back(-1);
      continue;
    }
    parents.push_back(Add(parent));
  }
  return parents;
}

// The first pass counts each name. The second lists names in table order, and the set keeps each
// name to one entry.
std::vector<std::string> BoneTable::DuplicateNames() const {
  std::unordered_map<std::string, int> counts;
  for (const INode* node : nodes_) ++counts[node->GetName()];
  std::vector<std::string> duplicates;
  std::unordered_set<std::string> listed;
  for (const INode* node : nodes_) {
    std::string name = node->GetName();
    if (counts[name] > 1 && listed.insert(name).second) duplicates.push_back(name);
  }
  return duplicates;
}

std::string DuplicateBoneNamesError(const std::vector<std::string>& names) {
  std::string list;
  // Example: {"a", "b"} gives "a", "b" with each name in quotes.
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return "Bone names must be unique (animations find bones by name); more than one bone is named " + list +
         ". Nothing was written.\n";
}

// Each vertex is handled once, at its first face corner. Out-of-range indices and null bones are
// skipped. Vertices used by no face add no bones.
void DiscoverSkinBones(const INode& node, BoneTable& bones) {
  const ISkin* skin = node.GetSkin();
  const Object* object = node.EvalWorldState(0);
  if (!skin || !object) return;
  TriMesh mesh;
  if (!object->ConvertToTriMesh(mesh, 0)) return;
  std::vector<bool> seen(mesh.verts.size(), false);
  for (const TriFace& face : mesh.faces) {
    for (std::uint32_t v : face.v) {
      if (v >= seen.size() || seen[v]) continue;
      seen[v] = true;
      for (const SkinInfluence& influence : skin->GetVertexInfluences(static_cast<int>(v))) {
        if (influence.bone) bones.Add(influence.bone);
      }
    }
  }
}

Matrix3 WithoutScale(const Matrix3& m) {
  // Only the rotation and translation are kept, so scale and any mirror are lost.
  AffineParts parts = DecompAffine(m);
  Matrix3 out = QuatToMatrix(parts.rotation);
  out.SetTrans(parts.translation);
  return out;
}

Matrix3 RelativeTo(const Matrix3& world, const Matrix3& parentWorld) {
  // Exact equality short-cuts to the identity, without the round-off an inverse would add.
  if (world == parentWorld) return Matrix3::Identity();
  return world * Inverse(parentWorld);
}

Matrix3 BoneBindPose(const INode& bone) {
  Matrix3 world;
  // GetNodeTM(0) is the fallback when the host reports no bind pose.
  if (!bone.GetBindPose(world)) world = bone.GetNodeTM(0);
  return world;
}

Matrix3 BoneBindWorld(const INode& bone) { return WithoutScale(BoneBindPose(bone)); }

void PoseWorlds(const BoneTable& bones, MirroredBoneWarnings& mirrored,
                const std::function<Matrix3(const INode&)>& world, std::vector<Matrix3>& out) {
  out.resize(bones.Size());
  for (std::size_t i = 0; i < bones.Size(); ++i) {
    const INode& bone = *bones.Nodes()[i];
    const Matrix3 m = world(bone);
    // Parity is checked on the unscaled matrix, because WithoutScale drops the mirror.
    mirrored.Check(bone, m);
    out[i] = WithoutScale(m);
  }
}

void AppendBoneRecords(const std::vector<Matrix3>& worlds, const std::vector<int>& parents,
                       const std::function<std::optional<Matrix3>(std::size_t)>& rootParent,
                       std::vector<formats::TransformRecord>& out) {
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    Matrix3 local = worlds[i];
    if (parents[i] >= 0) {
      // parents[i] is a table position, so it indexes worlds directly.
      local = RelativeTo(worlds[i], worlds[static_cast<std::size_t>(parents[i])]);
    } else if (std::optional<Matrix3> parentWorld = rootParent(i)) {
      local = RelativeTo(worlds[i], *parentWorld);
    }
    out.push_back(EncodeTransform(local));
  }
}

formats::TransformRecord EncodeTransform(const Matrix3& m) {
  // Each vector is stored with its y and z swapped. Example: translation (1, 2, 3) is stored as
  // (1, 3, 2).
  auto stored = [](Point3 p) { return formats::Vec3f{p.x, p.z, p.y}; };
  formats::TransformRecord record;
  record.translation = stored(m.GetTrans());
  formats::EncodeRotationRows(
      {stored(Normalize(m.GetRow(0))), stored(Normalize(m.GetRow(2))), stored(Normalize(m.GetRow(1)))}, record);
  return record;
}

void MirroredBoneWarnings::Check(const INode& bone, const Matrix3& world) {
  // With show_ off, nothing is ever reported.
  if (!show_ || !world.Parity()) return;
  // The try_emplace fails for a bone already reported, so each bone gives at most one box.
  if (!reported_.try_emplace(&bone, true).second) return;
  ui_.MessageBox(bone.GetName(), kMirroredBoneCaption);
}

} // namespace exporters
