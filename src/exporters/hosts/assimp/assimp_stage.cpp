/*
 * Adds to a scene built from an assimp import what its meshes and lights do not carry: light-map
 * shell materials and camera helpers. ApplyStage goes over the node links and turns each linked
 * mesh node that has a second texture-coordinate set or a light-map texture into a shell. The
 * shell holds the node's material and a new baked material. It then gives each imported camera a
 * helper on its node, with a target child. ApplySidecarLightMaps walks the built node tree instead
 * and unwraps any shell already there, so running it after ApplyStage lets the sidecar's light
 * maps replace the file's.
 */
#include "exporters/hosts/assimp/assimp_stage.h"

#include "base/path.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cmath>
#include <map>

namespace exporters::assimp_host {

using memory::MemoryMaterial;
using memory::MemoryNode;
using memory::MemoryObject;

namespace {

std::string FromAiString(const aiString& s) { return std::string(s.C_Str(), s.length); }

Point3 ToPoint(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// Out-of-range indices and null mesh entries are skipped, so callers only see meshes that exist.
std::vector<const aiMesh*> MeshesOf(const aiScene& ai, const aiNode& node) {
  std::vector<const aiMesh*> meshes;
  for (unsigned i = 0; i < node.mNumMeshes; ++i) {
    unsigned index = node.mMeshes[i];
    if (index < ai.mNumMeshes && ai.mMeshes[index]) meshes.push_back(ai.mMeshes[index]);
  }
  return meshes;
}

// The light-map texture of a mesh's material, or "".
std::string LightMapOf(const aiScene& ai, const aiMesh& mesh) {
  if (mesh.mMaterialIndex >= ai.mNumMaterials || !ai.mMaterials[mesh.mMaterialIndex]) return {};
  const aiMaterial& material = *ai.mMaterials[mesh.mMaterialIndex];
  aiString path;
  // Only the material's first light-map texture is read; a missing one, a failed lookup or an
  // empty path all give "".
  if (material.GetTextureCount(aiTextureType_LIGHTMAP) == 0 ||
      material.GetTexture(aiTextureType_LIGHTMAP, 0, &path) != AI_SUCCESS || path.length == 0) {
    return {};
  }
  std::string name = FromAiString(path);
  // Embedded images ("*0") have no file of their own here.
  return name.empty() || name[0] == '*' ? std::string() : base::FileNamePart(name);
}

// A mesh's light-map coordinates: its second set, else a copy of its first.
// False when it has neither.
bool EnsureLightMapSet(TriMesh& mesh) {
  // A mesh that already has maps[2] keeps it, so a real second set is never overwritten by the
  // first.
  if (mesh.maps[2].supported) return true;
  if (!mesh.maps[1].supported) return false;
  mesh.maps[2] = mesh.maps[1];
  return true;
}

// Every call adds a new material, white in diffuse and ambient: "Brick" gives "Brick (baked)".
MemoryMaterial& MakeBakedMaterial(memory::MemoryScene& scene, const std::string& unbakedName) {
  MemoryMaterial& baked = scene.AddMaterial(unbakedName + " (baked)");
  baked.diffuse = {1, 1, 1};
  baked.ambient = {1, 1, 1};
  return baked;
}

void MakeLightMapShell(const aiScene& ai, const NodeLink& link, memory::MemoryScene& scene) {
  MemoryNode& node = *link.node;
  if (!node.object || node.object->kind() != MemoryObject::Kind::Mesh || !node.material) return;
  // A node already wearing a shell is skipped, so a second pass does not nest shells.
  if (node.material->ClassID() == kShellMaterialClassId) return;
  std::string lightMap;
  bool secondSet = false;
  // One mesh with a second set is enough; the texture comes from the first mesh, in node order,
  // whose material names one.
  for (const aiMesh* mesh : MeshesOf(ai, *link.source)) {
    secondSet |= mesh->HasTextureCoords(1);
    if (lightMap.empty()) lightMap = LightMapOf(ai, *mesh);
  }
  if (!secondSet && lightMap.empty()) return;
  if (!EnsureLightMapSet(node.object->mesh())) return; // nothing to lay a light map on
  // The mesh is checked before the baked material is made, so a node that cannot take a light map
  // adds no material.
  Mtl* unbaked = node.material;
  MemoryMaterial& baked = MakeBakedMaterial(scene, unbaked->GetName());
  Mtl* source = unbaked->IsMultiMtl() ? unbaked->GetSubMtl(0) : unbaked;
  // A named texture wins; otherwise the baked material borrows the diffuse map of the material, or
  // of a multi-material's first sub-material, along with its on/off state.
  if (!lightMap.empty()) {
    baked.SetMap(kMapDiffuse, &scene.AddBitmap(lightMap));
  } else if (source && source->GetSubTexmap(kMapDiffuse)) {
    baked.SetMap(kMapDiffuse, source->GetSubTexmap(kMapDiffuse), source->SubTexmapOn(kMapDiffuse));
  }
  // The original goes in shell slot 0 and the baked one in slot 1, e.g. "Brick Shell".
  node.material = &scene.AddShellMaterial(unbaked->GetName() + " Shell", unbaked, &baked);
}

// The camera's node gives the eye: the importers disagree on whether the
// camera's own position repeats the node's (glTF) or adds to it, so it is
// not used.
void MakeCamera(const aiCamera& camera, MemoryNode& node) {
  node.object = MemoryObject::MakeHelper(kDummyClassId);
  Point3 direction = Normalize(ToPoint(camera.mLookAt));
  // A zero or non-finite look-at falls back to looking down -Z.
  if (Length(direction) == 0.0f || !std::isfinite(Length(direction))) direction = {0, 0, -1};
  MemoryNode& target = node.AddChild(node.GetName() + "Target");
  target.object = MemoryObject::MakeHelper(kDummyClassId);
  // The translation is local to the camera node: a look-at of (3,0,4) normalizes to (0.6,0,0.8)
  // and puts the target at (6,0,8).
  target.localTM = Matrix3::Translation(direction * kCameraTargetDistance);
}

// The sidecar entry with a light map for a node's unbaked material: its own,
// or a sub-material's.
const SidecarMaterial* LightMapEntry(const Sidecar& sidecar, const Mtl& unbaked) {
  auto find = [&](const Mtl* m) -> const SidecarMaterial* {
    if (!m) return nullptr;
    auto it = sidecar.materials.find(m->GetName());
    return it != sidecar.materials.end() && it->second.HasLightMap() ? &it->second : nullptr;
  };
  if (const SidecarMaterial* own = find(&unbaked)) return own;
  // Sub-materials are tried in slot order, after the material itself, and the first with a light
  // map wins.
  for (int i = 0; unbaked.IsMultiMtl() && i < unbaked.NumSubMtls(); ++i) {
    if (const SidecarMaterial* sub = find(unbaked.GetSubMtl(i))) return sub;
  }
  return nullptr;
}

} // namespace

void ApplySidecarLightMaps(const Sidecar& sidecar, memory::MemoryScene& scene, std::vector<std::string>& warnings) {
  // One baked material per light-map texture and unbaked material, however
  // many nodes share them.
  std::map<std::pair<const Mtl*, std::string>, Mtl*> bakedByTexture;
  // Iterative depth-first walk; children are pushed last-first so they are visited in order, and
  // the root is checked like any node.
  std::vector<MemoryNode*> stack{&scene.Root()};
  while (!stack.empty()) {
    MemoryNode* node = stack.back();
    stack.pop_back();
    for (int i = node->NumberOfChildren(); i-- > 0;) stack.push_back(static_cast<MemoryNode*>(node->GetChildNode(i)));
    if (!node->object || node->object->kind() != MemoryObject::Kind::Mesh || !node->material) continue;
    Mtl* unbaked = node->material;
    // A shell is unwrapped to its unbaked slot 0, so the new shell replaces it rather than
    // nesting.
    if (unbaked->ClassID() == kShellMaterialClassId) unbaked = unbaked->GetSubMtl(0);
    if (!unbaked) continue;
    const SidecarMaterial* entry = LightMapEntry(sidecar, *unbaked);
    if (!entry) continue;
    Mtl* baked = nullptr;
    if (entry->lightMapMaterial) {
      for (const auto& material : scene.Materials()) {
        // The first scene material with that name is taken, skipping the unbaked one so a node is
        // never baked with itself.
        if (material->GetName() == *entry->lightMapMaterial && material.get() != unbaked) {
          baked = material.get();
          break;
        }
      }
      if (!baked) {
        warnings.push_back("sidecar: light-map material \"" + *entry->lightMapMaterial + "\" of node \"" +
                           node->GetName() + "\" is not in the scene");
        continue;
      }
    } else {
      // operator[] inserts a null slot on first use; nodes sharing an unbaked material and texture
      // string then share this baked material, while each still gets its own shell.
      Mtl*& made = bakedByTexture[{unbaked, *entry->lightMapTexture}];
      if (!made) {
        MemoryMaterial& material = MakeBakedMaterial(scene, unbaked->GetName());
        material.SetMap(kMapDiffuse, &scene.AddBitmap(base::FileNamePart(*entry->lightMapTexture)));
        made = &material;
      }
      baked = made;
    }
    // On failure the node keeps whatever material it had, shell included.
    if (!EnsureLightMapSet(node->object->mesh())) {
      warnings.push_back("sidecar: node \"" + node->GetName() +
                         "\" has no texture coordinates to lay its light map on; it is exported without one");
      continue;
    }
    node->material = &scene.AddShellMaterial(unbaked->GetName() + " Shell", unbaked, baked);
  }
}

void ApplyStage(const aiScene& ai, const std::vector<NodeLink>& links, memory::MemoryScene& scene, bool lightMapShells,
                std::vector<std::string>& warnings) {
  if (lightMapShells)
    for (const NodeLink& link : links) MakeLightMapShell(ai, link, scene);
  // Each camera goes on the first link whose source node has its name; one with no such node is
  // reported and dropped.
  for (unsigned i = 0; ai.mCameras && i < ai.mNumCameras; ++i) {
    const aiCamera* camera = ai.mCameras[i];
    if (!camera) continue;
    const std::string name = FromAiString(camera->mName);
    bool found = false;
    for (const NodeLink& link : links) {
      if (FromAiString(link.source->mName) != name) continue;
      MakeCamera(*camera, *link.node);
      found = true;
      break;
    }
    if (!found) warnings.push_back("camera \"" + name + "\" has no node; it is not exported");
  }
}

} // namespace exporters::assimp_host
