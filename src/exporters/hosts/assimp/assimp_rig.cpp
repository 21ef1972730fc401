/*
 * Adds joints, skins and one node animation clip to an already built memory scene, taking them
 * from an Assimp scene through NodeLink pairs that tie each Assimp node to its memory node. Rig
 * indexes the links by node name and by source node. ApplyRig then calls MakeJoints, MakeSkins
 * and, when a clip is chosen, Animate, in that order. Bone and channel names are resolved through
 * the name index. Problems that leave the export usable become warnings; only a requested clip
 * that is missing fails.
 */
#include "exporters/hosts/assimp/assimp_rig.h"

#include "exporters/common/text.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace exporters::assimp_host {

using memory::MemoryNode;
using memory::MemoryObject;
using memory::MemorySkin;

namespace {

std::string FromAiString(const aiString& s) { return std::string(s.C_Str(), s.length); }

// Assimp matrices keep the translation in a4, b4, c4; the host matrix has four rows of three, so
// each row here is an Assimp column, and the last row is the translation.
Matrix3 ToMatrix(const aiMatrix4x4& m) {
  return {{m.a1, m.b1, m.c1}, {m.a2, m.b2, m.c2}, {m.a3, m.b3, m.c3}, {m.a4, m.b4, m.c4}};
}

// Any NaN or infinity rejects the matrix, so it is never inverted into a bind pose.
bool Finite(const aiMatrix4x4& m) {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) {
      if (!std::isfinite(m[r][c])) return false;
    }
  }
  return true;
}

class Rig {
public:
  Rig(const aiScene& ai, const std::vector<NodeLink>& links, memory::MemoryScene& scene,
      std::vector<std::string>& warnings)
      : ai_(ai), links_(links), scene_(scene), warnings_(warnings) {
    for (const NodeLink& link : links_) {
      // try_emplace keeps the first link for a repeated name, so later nodes with that name are
      // never found by name.
      byName_.try_emplace(FromAiString(link.source->mName), &link);
      bySource_[link.source] = &link;
    }
  }

  void MakeJoints() {
    std::unordered_set<const aiNode*> joints;
    for (const NodeLink& link : links_) {
      for (const aiMesh* mesh : MeshesOf(*link.source)) {
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
          if (!mesh->mBones[b]) continue;
          const NodeLink* bone = Find(FromAiString(mesh->mBones[b]->mName));
          // A joint and its mesh-less ancestors up to the top of the scene.
          for (const aiNode* n = bone ? bone->source : nullptr; n && bySource_.count(n); n = n->mParent) {
            // The upward walk stops unmarked at a node holding meshes, and it stops at a node
            // already marked, whose ancestors were handled when it was marked.
            if (n->mNumMeshes > 0 || !joints.insert(n).second) break;
          }
        }
      }
    }
    std::set<std::string> used;
    int unnamed = 0;
    for (const NodeLink& link : links_) {
      if (!joints.count(link.source)) continue;
      MemoryNode& node = *link.node;
      // Lights and cameras keep their own kind; only dummies become joints.
      if (!node.object || node.object->kind() != MemoryObject::Kind::Helper) continue;
      node.object = MemoryObject::MakeJoint();
      std::string name = node.GetName();
      if (name.empty()) name = "Joint" + std::to_string(unnamed++);
      std::string unique = name;
      // A repeated name gets a suffix: a second "Hip" becomes "Hip.2" and a third "Hip.3"; only
      // names of joints from this pass are checked.
      for (int n = 2; used.count(unique); ++n) unique = name + "." + std::to_string(n);
      used.insert(unique);
      if (unique != node.GetName()) node.SetName(unique);
    }
  }

  void MakeSkins() {
    for (const NodeLink& link : links_) {
      std::vector<const aiMesh*> meshes = MeshesOf(*link.source);
      bool skinned = std::any_of(meshes.begin(), meshes.end(), [](const aiMesh* m) { return m->mNumBones > 0; });
      if (!skinned || !link.node->object || link.node->object->kind() != MemoryObject::Kind::Mesh) continue;
      auto skin = std::make_shared<MemorySkin>();
      const Matrix3 meshWorld = link.node->GetNodeTM(0);
      std::size_t base = 0;
      for (const aiMesh* mesh : meshes) {
        // Influences follow the node's meshes in order; e.g. with meshes of 100 and 50 vertices,
        // vertex 3 of the second lands at index 103.
        skin->influences.resize(base + mesh->mNumVertices);
        for (unsigned b = 0; b < mesh->mNumBones; ++b) AddBone(*mesh, *mesh->mBones[b], base, meshWorld, *skin);
        base += mesh->mNumVertices;
      }
      // The converted mesh must have exactly one vertex per concatenated source vertex, or
      // influences cannot be matched.
      if (skin->influences.size() != link.node->object->mesh().verts.size()) {
        warnings_.push_back("node \"" + link.node->GetName() +
                            "\": bone weights do not match its vertices; skin ignored");
        continue;
      }
      link.node->skin = std::move(skin);
    }
  }

  // The clip's channels as node animations; the scene's range is the
  // clip's length.
  void Animate(const aiAnimation& clip) {
    // A zero, negative or non-finite rate falls back to 25 ticks per second.
    double perSecond = clip.mTicksPerSecond > 0.0 && std::isfinite(clip.mTicksPerSecond) ? clip.mTicksPerSecond : 25.0;
    // Clip ticks become seconds by dividing by perSecond, then host ticks through host frames per
    // second and ticks per frame.
    const double scale = kHostTicksPerFrame * kHostFramesPerSecond / perSecond;
    // Length in frames at 30 per second; e.g. 50 ticks at 25 per second is 2 seconds, which is 60
    // frames.
    double frames = std::isfinite(clip.mDuration) && clip.mDuration > 0.0 ? clip.mDuration / perSecond * 30.0 : 0.0;
    if (frames > kMaxClipFrames) {
      warnings_.push_back(Format("animation longer than %.0f frames; only its start is taken", kMaxClipFrames));
      frames = kMaxClipFrames;
    }
    scene_.ticksPerFrame = kHostTicksPerFrame;
    scene_.animStart = 0;
    // The epsilon stops rounding noise from adding a frame: 60.0000001 frames stays 60, while 60.2
    // becomes 61.
    scene_.animEnd = static_cast<TimeValue>(std::ceil(frames - 1e-6)) * kHostTicksPerFrame;
    for (unsigned c = 0; c < clip.mNumChannels; ++c) {
      const aiNodeAnim* channel = clip.mChannels[c];
      if (!channel) continue;
      const NodeLink* link = Find(FromAiString(channel->mNodeName));
      if (!link) {
        warnings_.push_back("animation channel for a node not in the scene: \"" + FromAiString(channel->mNodeName) +
                            "\"");
        continue;
      }
      // A later channel naming the same node replaces the earlier one.
      link->node->animation = MakeAnimation(*channel, *link, scale);
    }
  }

private:
  // Out-of-range indices and null mesh entries are skipped.
  std::vector<const aiMesh*> MeshesOf(const aiNode& node) const {
    std::vector<const aiMesh*> meshes;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
      unsigned index = node.mMeshes[i];
      if (index < ai_.mNumMeshes && ai_.mMeshes[index]) meshes.push_back(ai_.mMeshes[index]);
    }
    return meshes;
  }

  const NodeLink* Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
  }

  void AddBone(const aiMesh& mesh, const aiBone& bone, std::size_t base, const Matrix3& meshWorld, MemorySkin& skin) {
    const NodeLink* link = Find(FromAiString(bone.mName));
    if (!link) {
      warnings_.push_back("bone \"" + FromAiString(bone.mName) + "\" names no node; its weights are dropped");
      return;
    }
    MemoryNode* node = link->node;
    // Only the first bone naming a node sets its bind pose. The inverted offset places the bone in
    // mesh space, and meshWorld carries it to world space.
    if (!node->bindPose && Finite(bone.mOffsetMatrix)) {
      node->bindPose = Inverse(ToMatrix(bone.mOffsetMatrix)) * meshWorld;
    }
    for (unsigned w = 0; w < bone.mNumWeights; ++w) {
      const aiVertexWeight& weight = bone.mWeights[w];
      // Writing !(w > 0) also drops NaN; weights for vertices outside the mesh are dropped too.
      if (weight.mVertexId >= mesh.mNumVertices || !(weight.mWeight > 0.0f) || !std::isfinite(weight.mWeight)) {
        continue;
      }
      // `base` turns the mesh-local vertex id into the node's concatenated index.
      skin.influences[base + weight.mVertexId].push_back({node, weight.mWeight});
    }
  }

  std::shared_ptr<memory::NodeAnimation> MakeAnimation(const aiNodeAnim& channel, const NodeLink& link,
                                                       double scale) const {
    auto animation = std::make_shared<memory::NodeAnimation>();
    aiVector3D restScale, restPosition;
    aiQuaternion restRotation;
    // The node's static transform is split and stored as the rest pose next to the keys.
    link.source->mTransformation.Decompose(restScale, restRotation, restPosition);
    animation->restPosition = {restPosition.x, restPosition.y, restPosition.z};
    animation->restRotation = {restRotation.x, restRotation.y, restRotation.z, restRotation.w};
    animation->restScale = {restScale.x, restScale.y, restScale.z};
    animation->post = link.post;
    auto addVectors = [&](const aiVectorKey* keys, unsigned count, memory::AnimTrack<Point3>& track) {
      for (unsigned i = 0; keys && i < count; ++i) {
        const aiVectorKey& key = keys[i];
        if (!std::isfinite(key.mTime)) continue;
        // Key times are converted from clip ticks to host ticks.
        track.keys.push_back({key.mTime * scale, {key.mValue.x, key.mValue.y, key.mValue.z}});
      }
      // The sort is stable, so keys at equal times keep their file order.
      SortKeys(track);
    };
    addVectors(channel.mPositionKeys, channel.mNumPositionKeys, animation->position);
    addVectors(channel.mScalingKeys, channel.mNumScalingKeys, animation->scale);
    for (unsigned i = 0; channel.mRotationKeys && i < channel.mNumRotationKeys; ++i) {
      const aiQuatKey& key = channel.mRotationKeys[i];
      if (!std::isfinite(key.mTime)) continue;
      animation->rotation.keys.push_back({key.mTime * scale, {key.mValue.x, key.mValue.y, key.mValue.z, key.mValue.w}});
    }
    SortKeys(animation->rotation);
    return animation;
  }

  template <class T>
  static void SortKeys(memory::AnimTrack<T>& track) {
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const memory::AnimKey<T>& a, const memory::AnimKey<T>& b) { return a.tick < b.tick; });
  }

  const aiScene& ai_;
  const std::vector<NodeLink>& links_;
  memory::MemoryScene& scene_;
  std::vector<std::string>& warnings_;
  std::unordered_map<std::string, const NodeLink*> byName_;
  std::unordered_map<const aiNode*, const NodeLink*> bySource_;
};

// The clip `wanted` names: empty is the first, digits an index, anything
// else a name.
const aiAnimation* ChooseClip(const aiScene& ai, const std::string& wanted) {
  if (ai.mNumAnimations == 0 || !ai.mAnimations) return nullptr;
  if (wanted.empty()) return ai.mAnimations[0];
  for (unsigned i = 0; i < ai.mNumAnimations; ++i) {
    // A name match wins over reading the text as an index, so a clip named "2" beats the third
    // clip.
    if (ai.mAnimations[i] && FromAiString(ai.mAnimations[i]->mName) == wanted) return ai.mAnimations[i];
  }
  // Only digits, at most eight of them, so stoul cannot overflow; e.g. "1" picks the second clip.
  if (wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 9) {
    unsigned index = static_cast<unsigned>(std::stoul(wanted));
    if (index < ai.mNumAnimations) return ai.mAnimations[index];
  }
  return nullptr;
}

} // namespace

std::vector<std::string> ClipNames(const aiScene& ai) {
  std::vector<std::string> names;
  for (unsigned i = 0; ai.mAnimations && i < ai.mNumAnimations; ++i) {
    std::string name = ai.mAnimations[i] ? FromAiString(ai.mAnimations[i]->mName) : "";
    // A nameless clip is listed as "#" followed by its index.
    names.push_back(name.empty() ? "#" + std::to_string(i) : name);
  }
  return names;
}

bool ApplyRig(const aiScene& ai, const std::vector<NodeLink>& links, memory::MemoryScene& scene,
              const RigOptions& options, std::vector<std::string>& warnings, std::string& error) {
  Rig rig(ai, links, scene, warnings);
  rig.MakeJoints();
  rig.MakeSkins(); // bind poses from the static transforms, before any animation
  const aiAnimation* clip = ChooseClip(ai, options.clip);
  // A named clip that is absent fails with the list of clip names; when no clip was asked for and
  // none exists, the scene gets an empty range.
  if (!clip) {
    if (!options.clip.empty()) {
      std::string list;
      for (const std::string& name : ClipNames(ai)) list += (list.empty() ? "" : ", ") + name;
      error = "no animation \"" + options.clip + "\" in the file" + (list.empty() ? "" : " (it has: " + list + ")");
      return false;
    }
    scene.animStart = scene.animEnd = 0;
    return true;
  }
  rig.Animate(*clip);
  return true;
}

} // namespace exporters::assimp_host
