/*
 * Gives each skinned resource kind its lookup through the resource manager's typed caches. Meshes
 * and animations are stored under a normalised key and shared. A skinned object is built fresh on
 * every call and added under an empty key. The mesh loader's result is never checked, so a file
 * that fails to load still leaves a cached, empty mesh.
 */
#include "skin/skin_resources.h"

#include <cstdio>
#include <memory>

#include "render/ref_manager.h"
#include "skin/skeletal_animation.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"

// A device reset reaches a cached mesh through these two hooks, which forward to its own
// invalidate and restore methods.
void render::CacheTraits<CSkinnedMesh>::Invalidate(CSkinnedMesh& mesh) { mesh.InvalidateDeviceObjects(); }

void render::CacheTraits<CSkinnedMesh>::Restore(CSkinnedMesh& mesh, render::Device& device) {
  mesh.RestoreDeviceObjects(device);
}

CSkinnedMesh* GetSkinnedMesh(CRefManager& resources, render::Device& device, const std::string& file) {
  const std::string key = resources.NormalizeKey(file);
  return resources.Cache<CSkinnedMesh>().GetOrLoad(key, false, [&] {
    auto mesh = std::make_unique<CSkinnedMesh>(&resources, resources.Settings());
    // Load's result is ignored: a mesh that failed stays cached and draws nothing, because its
    // loaded flag stays false.
    mesh->Load(device, key);
    return mesh;
  });
}

std::string SkeletalAnimationKey(const std::string& normalisedFile, const std::string& name, float rate,
                                 const std::string& meshKey) {
  char rateText[32];
  // %a prints the float exactly in hexadecimal, so rates that differ in any bit give different
  // keys, where a rounded decimal format could merge 30 and 29.9999999.
  std::snprintf(rateText, sizeof rateText, "%a", static_cast<double>(rate));
  // Newlines cannot occur in the list's tokens or in a normalised name.
  return normalisedFile + '\n' + name + '\n' + rateText + '\n' + meshKey;
}

CSkeletalAnimation* GetSkeletalAnimation(CRefManager& resources, render::Device& device, const std::string& file,
                                         const std::string& name, float rate, const std::string& meshFile) {
  const std::string path = resources.NormalizeKey(file);
  const std::string meshKey = resources.NormalizeKey(meshFile);
  const std::string key = SkeletalAnimationKey(path, name, rate, meshKey);
  return resources.Cache<CSkeletalAnimation>().GetOrLoad(key, false, [&] {
    // The mesh is got only so Load can read its scale and tags. The reference GetSkinnedMesh took
    // is given back right after Load runs.
    CSkinnedMesh* mesh = GetSkinnedMesh(resources, device, meshFile);
    auto animation = std::make_unique<CSkeletalAnimation>();
    animation->Load(path, name, rate, mesh->Scale(), mesh->Tags());
    resources.Release(mesh);
    return animation;
  });
}

CSkinnedObject* CreateSkinnedObject(CRefManager& resources, render::Device& device, const std::string& file,
                                    const std::string& listFile) {
  auto object = std::make_unique<CSkinnedObject>(&resources, resources.Settings());
  object->Load(device, file, listFile);
  // The empty key means objects are never looked up again. The cache keeps ownership, and the
  // caller receives a raw pointer to release later.
  return resources.Cache<CSkinnedObject>().Add(std::string(), std::move(object)).resource.get();
}
