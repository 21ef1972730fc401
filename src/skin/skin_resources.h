#pragma once
// The resource manager's entries for skinned characters: skinned meshes
// (shared by file), skeletal animations (shared by file, list name, list
// rate and the mesh they are loaded for) and skinned objects (always new).
// The manager (render/ref_manager.h) makes a typed cache for each kind that
// declares its purge order here, so the render library never depends on
// this one.
//
// Names are normalised by CRefManager::NormalizeKey; the key is also the
// path the file is opened under.

#include <string>

#include "render/resource_cache.h"

class CRefManager;
class CSkeletalAnimation;
class CSkinnedMesh;
class CSkinnedObject;

// Objects hold meshes and animations: purged before them. Meshes keep a
// dynamic vertex buffer that a device reset releases and makes again.
template <>
struct render::CacheTraits<CSkinnedObject> {
  static constexpr int kPurgeOrder = 50;
};
template <>
struct render::CacheTraits<CSkinnedMesh> {
  static constexpr int kPurgeOrder = 60;
  static void Invalidate(CSkinnedMesh& mesh);
  static void Restore(CSkinnedMesh& mesh, render::Device& device);
};
template <>
struct render::CacheTraits<CSkeletalAnimation> {
  static constexpr int kPurgeOrder = 70;
};

// The skinned mesh of a .tsm file, always shared. A file that cannot be
// loaded still gives a cached mesh that draws nothing. Release with
// CRefManager::Release.
CSkinnedMesh* GetSkinnedMesh(CRefManager& resources, render::Device& device, const std::string& file);

// The cache key of a skeletal animation: its normalised file, the name and
// rate the animation list gives it, and the key of the mesh it is loaded for
// (translations take that mesh's scale, tag tracks its tag order).
std::string SkeletalAnimationKey(const std::string& normalisedFile, const std::string& name, float rate,
                                 const std::string& meshKey);

// The animation `file` as the list names it (`name`, `rate`), loaded for
// the skinned mesh `meshFile` (which is got, and released again, to read its
// scale and tags). Always shared; a file that cannot be loaded is cached as
// an animation without frames.
CSkeletalAnimation* GetSkeletalAnimation(CRefManager& resources, render::Device& device, const std::string& file,
                                         const std::string& name, float rate, const std::string& meshFile);

// A new playing character (never shared): the mesh `file` with the
// animation list `listFile`, or "animation.dat" in the mesh's folder when
// empty, playing animation 0 once. Release with CRefManager::Release.
CSkinnedObject* CreateSkinnedObject(CRefManager& resources, render::Device& device, const std::string& file,
                                    const std::string& listFile = {});
