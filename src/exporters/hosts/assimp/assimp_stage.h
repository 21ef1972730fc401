#pragma once
// What the scene exporter needs from an imported file beyond meshes and
// lights:
//
// - Light maps: a mesh node whose material has a light-map texture or
//   whose meshes carry a second texture-coordinate set gets a shell
//   material: unbaked = its material, baked = a new material "<name>
//   (baked)" showing the light-map texture (or the unbaked material's
//   diffuse map when the file names none). A light map on the first set
//   only is copied into the second set.
// - The sidecar can name a material's light map (docs/sidecar.md): a
//   texture, shown by a new baked material, or another material of the
//   scene as the baked material. It replaces what the file gives.
// - Cameras become helper nodes at their node's position, each with a child
//   helper "<camera name>Target" ten units along its view direction: a
//   camera named "Camera" gives the stage's "CAMERA" and "CAMERATARGET".

#include "exporters/hosts/assimp/assimp_rig.h"
#include "exporters/hosts/assimp/sidecar.h"

#include <string>
#include <vector>

namespace exporters::assimp_host {

inline constexpr float kCameraTargetDistance = 10.0f;

// Cameras always; light-map shells only when `lightMapShells`.
void ApplyStage(const aiScene& ai, const std::vector<NodeLink>& links, memory::MemoryScene& scene, bool lightMapShells,
                std::vector<std::string>& warnings);

// The sidecar's light maps, for every mesh node whose material (or a
// sub-material of its multi-material, the first in slot order) names one.
void ApplySidecarLightMaps(const Sidecar& sidecar, memory::MemoryScene& scene, std::vector<std::string>& warnings);

} // namespace exporters::assimp_host
