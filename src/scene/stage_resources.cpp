/*
 * Returns the cached scene for the normalized file key; when the cache calls the loader, it builds
 * a new CScene and loads it with the given reflections flag.
 */
#include "scene/stage_resources.h"

#include <memory>

#include "render/ref_manager.h"
#include "scene/scene_geometry.h"

scene::CScene* GetScene(CRefManager& resources, render::Device& device, const std::string& file, bool reflections,
                        bool unique) {
  const std::string key = resources.NormalizeKey(file);
  return resources.Cache<scene::CScene>().GetOrLoad(key, unique, [&] {
    auto loaded = std::make_unique<scene::CScene>(&resources, resources.Settings());
    loaded->Load(device, key, reflections);
    return loaded;
  });
}
