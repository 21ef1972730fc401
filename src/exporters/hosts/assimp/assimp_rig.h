#pragma once
// The rig part of the Assimp host: skeleton joints, skins and node
// animation, added to a scene the host has already built from the file's
// nodes and meshes.
//
// - Nodes named by a mesh's bones, and their mesh-less ancestors, become
//   joints (their own node kind, never helpers). Joints without a name, or
//   with the name of an earlier joint, get a stable unique one.
// - A node's skin gathers the bone weights of all its merged meshes; bones
//   are resolved by name (the first node of that name in walk order).
// - Each bone's bind pose is the mesh node's world transform times the
//   inverse of its offset matrix (the first mesh naming the bone wins).
// - One animation clip (by name or index, the first by default) becomes
//   node animations: the file's time base converted to host ticks (4800
//   per second: 160 ticks per frame at 30 frames per second) and the
//   scene's animation range set to the clip's length.

#include "exporters/hosts/memory/memory_scene.h"

#include <string>
#include <vector>

struct aiScene;
struct aiNode;

namespace exporters::assimp_host {

inline constexpr int kHostTicksPerFrame = 160;
inline constexpr int kHostFramesPerSecond = 30;
// The longest clip taken, in frames; longer clips are cut with a warning.
inline constexpr double kMaxClipFrames = 100000.0;

// A file node and the host node made from it; `post` is what the host
// applied after the node's own transform (its axis change at the top).
struct NodeLink {
  const aiNode* source = nullptr;
  memory::MemoryNode* node = nullptr;
  Matrix3 post;
};

struct RigOptions {
  // The clip to take: a name, or a decimal index; empty takes the first.
  std::string clip;
};

// Adds joints, skins, bind poses and the chosen clip. False with `error`
// set when the clip named does not exist.
bool ApplyRig(const aiScene& ai, const std::vector<NodeLink>& links, memory::MemoryScene& scene,
              const RigOptions& options, std::vector<std::string>& warnings, std::string& error);

// The file's clip names in order (unnamed clips as "#index").
std::vector<std::string> ClipNames(const aiScene& ai);

} // namespace exporters::assimp_host
