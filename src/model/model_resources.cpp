/*
 * Fills the resource manager's caches for models, morph data and playing morph objects. Models and
 * morph data are looked up by their normalised file name, which is also the path loaded. The
 * loader lambda builds the object with the manager's settings and a back pointer to the manager.
 * Morph objects are always built fresh and added under an empty key.
 */
#include "model/model_resources.h"

#include <memory>

#include "model/model.h"
#include "model/morph_model.h"
#include "model/morph_object.h"
#include "render/ref_manager.h"

CModel* GetModel(CRefManager& resources, render::Device& device, const std::string& file,
                 const std::string& textureFolder, bool ignorePivots, bool withMaterials, bool unique) {
  const std::string key = resources.NormalizeKey(file);
  return resources.Cache<CModel>().GetOrLoad(key, unique, [&] {
    auto model = std::make_unique<CModel>(&resources, resources.Settings());
    // The folder gets a trailing '/' because ResolveMaterialImages appends texture names to it
    // directly; an empty folder stays empty.
    std::string folder = textureFolder.empty() ? std::string() : resources.NormalizeKey(textureFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    model->Load(device, key, folder, ignorePivots, withMaterials);
    return model;
  });
}

CMorphModel* GetMorphModel(CRefManager& resources, render::Device& device, const std::string& file) {
  const std::string key = resources.NormalizeKey(file);
  // Passing false for unique makes every request for the same file share one CMorphModel.
  return resources.Cache<CMorphModel>().GetOrLoad(key, false, [&] {
    auto morph = std::make_unique<CMorphModel>(&resources, resources.Settings());
    morph->Load(device, key);
    return morph;
  });
}

CMorphObject* CreateMorphObject(CRefManager& resources, render::Device& device, const std::string& file,
                                const std::string& listFile) {
  auto object = std::make_unique<CMorphObject>(&resources, resources.Settings());
  object->Load(device, file, listFile);
  // The object is loaded before it is handed to the cache, which owns it; the raw pointer returned
  // is the caller's handle for Release.
  return resources.Cache<CMorphObject>().Add(std::string(), std::move(object)).resource.get();
}
