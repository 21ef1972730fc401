#pragma once
// The resource manager's entries for models and morph animation. The
// manager (render/ref_manager.h) makes a typed cache for each kind that
// declares its purge order here; these functions fill them, so the render
// library never depends on the model library.
//
// Names are normalised by CRefManager::NormalizeKey; the key is also the
// path the file is opened under.

#include <string>

#include "render/resource_cache.h"

class CModel;
class CMorphModel;
class CMorphObject;
class CRefManager;

// Models and morph objects hold materials and morph data: purged first.
template <>
struct render::CacheTraits<CModel> {
  static constexpr int kPurgeOrder = 10;
};
template <>
struct render::CacheTraits<CMorphObject> {
  static constexpr int kPurgeOrder = 30;
};
template <>
struct render::CacheTraits<CMorphModel> {
  static constexpr int kPurgeOrder = 40;
};

// The model of `file`, shared unless `unique` is set. A file that cannot be
// loaded still gives a cached model that draws nothing. `textureFolder`
// empty means the folder of the file. Release with CRefManager::Release.
CModel* GetModel(CRefManager& resources, render::Device& device, const std::string& file,
                 const std::string& textureFolder = {}, bool ignorePivots = false, bool withMaterials = true,
                 bool unique = false);

// The morph data of a .tam file, always shared.
CMorphModel* GetMorphModel(CRefManager& resources, render::Device& device, const std::string& file);

// A new playing instance of a .tam file (never shared), with the animation
// list `listFile`, or "animation.dat" in the folder of the .tam file when
// `listFile` is empty.
CMorphObject* CreateMorphObject(CRefManager& resources, render::Device& device, const std::string& file,
                                const std::string& listFile = {});
