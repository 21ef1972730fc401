#pragma once
// The resource manager's entry for scenes (.tsn): a scene is built of
// materials, so it is purged before them.

#include <string>

#include "render/resource_cache.h"

class CRefManager;
namespace render {
class Device;
}
namespace scene {
class CScene;
}

template <>
struct render::CacheTraits<scene::CScene> {
  static constexpr int kPurgeOrder = 20;
};

// The scene of `file`, shared unless `unique` is set; `reflections` gives
// its mirrors render targets. A file that cannot be loaded still gives a
// cached, empty scene. Release with CRefManager::Release.
scene::CScene* GetScene(CRefManager& resources, render::Device& device, const std::string& file, bool reflections,
                        bool unique = false);
