#include "exporters/hosts/assimp/assimp_stage.h"

#include "base/path.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cmath>

namespace exporters::assimp_host {

using memory::MemoryMaterial;
using memory::MemoryNode;
using memory::MemoryObject;

namespace {

std::string FromAiString(const aiString& s) { return std::string(s.C_Str(), s.length); }

Point3 ToPoint(const aiVector3D& v) { return {v.x, v.y, v.z}; }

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
  if (material.GetTextureCount(aiTextureType_LIGHTMAP) == 0 ||
      material.GetTexture(aiTextureType_LIGHTMAP, 0, &path) != AI_SUCCESS || path.length == 0) {
    return {};
  }
  std::string name = FromAiString(path);
  // Embedded images ("*0") have no file of their own here.
  return name.empty() || name[0] == '*' ? std::string() : base::FileNamePart(name);
}

void MakeLightMapShell(const aiScene& ai, const NodeLink& link, memory::MemoryScene& scene) {
  MemoryNode& node = *link.node;
  if (!node.object || node.object->kind() != MemoryObject::Kind::Mesh || !node.material) return;
  if (node.material->ClassID() == kShellMaterialClassId) return;
  std::string lightMap;
  bool secondSet = false;
  for (const aiMesh* mesh : MeshesOf(ai, *link.source)) {
    secondSet |= mesh->HasTextureCoords(1);
    if (lightMap.empty()) lightMap = LightMapOf(ai, *mesh);
  }
  if (!secondSet && lightMap.empty()) return;
  TriMesh& mesh = node.object->mesh();
  if (!mesh.maps[2].supported) {
    if (!mesh.maps[1].supported) return; // nothing to lay a light map on
    mesh.maps[2] = mesh.maps[1];
  }
  Mtl* unbaked = node.material;
  MemoryMaterial& baked = scene.AddMaterial(unbaked->GetName() + " (baked)");
  baked.diffuse = {1, 1, 1};
  baked.ambient = {1, 1, 1};
  Mtl* source = unbaked->IsMultiMtl() ? unbaked->GetSubMtl(0) : unbaked;
  if (!lightMap.empty()) {
    baked.SetMap(kMapDiffuse, &scene.AddBitmap(lightMap));
  } else if (source && source->GetSubTexmap(kMapDiffuse)) {
    baked.SetMap(kMapDiffuse, source->GetSubTexmap(kMapDiffuse), source->SubTexmapOn(kMapDiffuse));
  }
  node.material = &scene.AddShellMaterial(unbaked->GetName() + " Shell", unbaked, &baked);
}

// The camera's node gives the eye: the importers disagree on whether the
// camera's own position repeats the node's (glTF) or adds to it, so it is
// not used.
void MakeCamera(const aiCamera& camera, MemoryNode& node) {
  node.object = MemoryObject::MakeHelper(kDummyClassId);
  Point3 direction = Normalize(ToPoint(camera.mLookAt));
  if (Length(direction) == 0.0f || !std::isfinite(Length(direction))) direction = {0, 0, -1};
  MemoryNode& target = node.AddChild(node.GetName() + "Target");
  target.object = MemoryObject::MakeHelper(kDummyClassId);
  target.localTM = Matrix3::Translation(direction * kCameraTargetDistance);
}

} // namespace

void ApplyStage(const aiScene& ai, const std::vector<NodeLink>& links, memory::MemoryScene& scene, bool lightMapShells,
                std::vector<std::string>& warnings) {
  if (lightMapShells)
    for (const NodeLink& link : links) MakeLightMapShell(ai, link, scene);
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
