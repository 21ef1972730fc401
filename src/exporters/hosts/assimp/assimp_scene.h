#pragma once
// The Assimp host: reads a 3D file (glTF / GLB, FBX, OBJ, 3DS or Collada;
// Assimp's other loaders are switched off) into an in-memory host scene.
//
// - Coordinates are converted into the host's right-handed Z-up frame (from
//   Y-up unless the file says Z is up).
// - A node's meshes are merged into one mesh; each source mesh's material is
//   a slot of a multi-material when there is more than one, and the faces
//   carry the slot as material id.
// - Imported normals are reported as specified normals; smoothing groups are
//   derived from them (faces meeting with equal normals share a group).
// - Lights become light nodes, cameras nothing, other empty nodes dummies.
// - Node metadata becomes the user-defined properties text.
// - Embedded textures are written as files into a chosen directory.
// - The sidecar beside the input adds material attributes, splines, user
//   text, hidden and selected flags.

#include "exporters/hosts/assimp/sidecar.h"
#include "exporters/hosts/memory/memory_scene.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace exporters::assimp_host {

struct LoadOptions {
  // Where embedded textures are written; empty writes none (their names
  // are still used).
  std::string textureDirectory;
  // Read the sidecar beside the input.
  bool useSidecar = true;
  // The animation clip to take (name or index; empty: the first). Joints,
  // skins and bind poses: see assimp_rig.h.
  std::string animation;
};

struct LoadResult {
  std::unique_ptr<memory::MemoryScene> scene;
  std::string error;                        // set when scene is null
  std::vector<std::string> warnings;        // sidecar remarks, textures not written
  std::vector<std::string> writtenTextures; // full paths
};

LoadResult LoadScene(const std::string& path, const LoadOptions& options);
// From bytes in memory; `formatHint` is a file extension without the dot.
// No sidecar is read.
LoadResult LoadSceneFromMemory(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                               const LoadOptions& options);

// Applies a sidecar to a scene: material attributes by material name, node
// flags by node name, and its splines as new nodes.
void ApplySidecar(const Sidecar& sidecar, memory::MemoryScene& scene, std::vector<std::string>& warnings);

// Smoothing groups for faces whose corners carry normals: faces that share a
// corner with an equal position and normal are one smooth region; regions
// get bits so that regions meeting at a position never share one.
std::vector<std::uint32_t> DeriveSmoothingGroups(const TriMesh& mesh, const std::vector<Point3>& normals);

} // namespace exporters::assimp_host
