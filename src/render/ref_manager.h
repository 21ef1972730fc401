#pragma once
// CRefManager ("Ref Manager"): the one owner of every asset loaded from
// disk. Assets are asked for by file name; the manager returns the one
// already loaded under the same key (see NormalizeKey) or loads it, counts
// references, and destroys assets only in PurgeUnused (those no longer
// referenced) and ReleaseAll.
//
// A missing or unreadable file still makes an entry: the asset reports
// itself not loaded and later requests return the same asset without
// retrying. Sounds are the exception: a sound that cannot be made is not
// cached and comes back as nullptr.
//
// Every kind lives in a typed cache made on first use by Cache<T>(). A kind
// declares its place in the purge order, and optionally its device-reset
// hooks, by specialising render::CacheTraits next to its own type, so this
// manager knows nothing about the libraries above it:
//
//   template <> struct render::CacheTraits<CModel> {
//     static constexpr int kPurgeOrder = 10;
//     // optional: static void Invalidate(CModel&);
//     //           static void Restore(CModel&, render::Device&);
//   };
//
// Lower numbers are purged and reset first: kinds built of other assets
// (models, scenes, morph and skinned objects and meshes, animations) use
// numbers below 100; materials are 100, sounds 110, videos 120, cube maps
// 130, fonts 140. A kind's get-or-load lives in its own library:
//   manager.Cache<T>().GetOrLoad(manager.NormalizeKey(file), unique, [&] { ... })
// Objects a library keeps beside its caches (the sound system, say) are
// Extension<T>() objects, destroyed after every cache has been emptied.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "render/resource_cache.h"

class CSettings;
class CMaterial;
class CFont;
class CCubeTexture;
namespace render {
class Device;
class VideoSource;

template <>
struct CacheTraits<CMaterial> {
  static constexpr int kPurgeOrder = 100;
  static void Invalidate(CMaterial& material);
  static void Restore(CMaterial& material, Device& device);
};
template <>
struct CacheTraits<VideoSource> {
  static constexpr int kPurgeOrder = 120;
};
template <>
struct CacheTraits<CCubeTexture> {
  static constexpr int kPurgeOrder = 130;
  static void Invalidate(CCubeTexture& cube);
  static void Restore(CCubeTexture& cube, Device& device);
};
template <>
struct CacheTraits<CFont> {
  static constexpr int kPurgeOrder = 140;
};
} // namespace render

class CRefManager {
public:
  // Opens a video from a normalised path (looping); never nullptr.
  using VideoFactory =
      std::function<render::ResourcePtr<render::VideoSource>(render::Device& device, const std::string& path)>;

  // `gameFolder` ends with a separator; relative names are resolved against
  // it.
  CRefManager(CSettings* settings, std::string gameFolder);
  ~CRefManager();
  CRefManager(const CRefManager&) = delete;
  CRefManager& operator=(const CRefManager&) = delete;

  std::string NormalizeKey(std::string_view name) const;

  // Materials.
  CMaterial* GetMaterial(render::Device& device, const std::string& image0, const std::string& image1,
                         const std::string& image2, const std::string& image3, const std::string& image4,
                         bool unique = false);
  // Shares a cached material of the same image only when its has-alpha flag
  // equals colourKeyOn; otherwise loads another under the same key.
  CMaterial* GetSimpleMaterial(render::Device& device, const std::string& image, bool colourKeyOn,
                               std::uint32_t colourKey, bool unique = false);
  CMaterial* GetImageMaterial(render::Device& device, const std::string& colourImage, const std::string& alphaImage,
                              bool unique = false);
  // One more reference to a cached material (nullptr when it is not cached).
  CMaterial* AddMaterialRef(CMaterial* material);
  // Takes over a material made elsewhere: count 1, key its upper-cased
  // first image name.
  CMaterial* AddMaterialRef(std::unique_ptr<CMaterial> material);

  CFont* GetFont(const std::string& file);
  CCubeTexture* GetCubeTexture(render::Device& device, const std::string& file);
  // Always a new blank (kind 2) or dynamic (kind 3) cube map.
  CCubeTexture* CreateCubeTexture(render::Device& device, std::uint32_t size, std::uint32_t kind);
  // The entry remembers autoUpdate from the first request.
  render::VideoSource* GetVideo(render::Device& device, const std::string& file, bool autoUpdate);

  // The cache of kind T, made (with the kind's device hooks) on first use.
  template <typename T>
  render::ResourceCache<T>& Cache();

  // One reference less (nothing is destroyed; unknown pointers are ignored).
  template <typename T>
  void Release(T* resource) {
    Cache<T>().Release(resource);
  }

  // The one T kept beside the caches, default-made on first use.
  template <typename T>
  T& Extension();

  // Destroys every asset whose count is 0, cache by cache in purge order
  // (see above). Returns how many were destroyed.
  std::size_t PurgeUnused();
  // Destroys everything regardless of counts, in the same order.
  void ReleaseAll();

  // Around a device reset: the caches with device hooks (skinned meshes'
  // dynamic buffers, materials' render targets, cube maps), released in
  // purge order and made again in it.
  void InvalidateDeviceObjects();
  void RestoreDeviceObjects(render::Device& device);

  // Once per frame: videos that asked for it advance, then every material's
  // texture animation.
  void Update(float seconds);

  void SetVideoFactory(VideoFactory factory) { videoFactory_ = std::move(factory); }

  CSettings* Settings() const { return settings_; }
  const std::string& GameFolder() const { return gameFolder_; }

  // The key of a material: its five normalised image names.
  static std::string MaterialKey(const std::array<std::string, 5>& images);

private:
  // A distinct address per type, the same in every library.
  template <typename T>
  static const void* TypeKey() {
    static const char key = 0;
    return &key;
  }
  struct CacheSlot {
    const void* type = nullptr;
    std::unique_ptr<render::ResourceCacheBase> cache;
  };
  struct ExtensionSlot {
    const void* type = nullptr;
    std::unique_ptr<void, void (*)(void*)> object{nullptr, [](void*) {}};
  };
  // Aborts when two kinds claim the same purge order (a programming error).
  [[noreturn]] static void PurgeOrderClash(int order);

  CMaterial* LoadMaterial(render::Device& device, const std::array<std::string, 5>& images, bool unique);

  CSettings* settings_;
  std::string gameFolder_;
  VideoFactory videoFactory_;
  // By purge order.
  std::map<int, CacheSlot> caches_;
  // In the order made; destroyed in reverse after the caches.
  std::vector<ExtensionSlot> extensions_;
};

template <typename T>
render::ResourceCache<T>& CRefManager::Cache() {
  constexpr int order = render::CacheTraits<T>::kPurgeOrder;
  CacheSlot& slot = caches_[order];
  if (!slot.cache) {
    auto cache = std::make_unique<render::ResourceCache<T>>();
    if constexpr (requires(T & t, render::Device & d) {
                    render::CacheTraits<T>::Invalidate(t);
                    render::CacheTraits<T>::Restore(t, d);
                  }) {
      cache->SetDeviceHooks([](T& t) { render::CacheTraits<T>::Invalidate(t); },
                            [](T& t, render::Device& d) { render::CacheTraits<T>::Restore(t, d); });
    }
    slot.type = TypeKey<T>();
    slot.cache = std::move(cache);
  } else if (slot.type != TypeKey<T>()) {
    PurgeOrderClash(order);
  }
  return static_cast<render::ResourceCache<T>&>(*slot.cache);
}

template <typename T>
T& CRefManager::Extension() {
  for (ExtensionSlot& slot : extensions_)
    if (slot.type == TypeKey<T>()) return *static_cast<T*>(slot.object.get());
  ExtensionSlot slot;
  slot.type = TypeKey<T>();
  slot.object = std::unique_ptr<void, void (*)(void*)>(new T(), [](void* p) { delete static_cast<T*>(p); });
  T& made = *static_cast<T*>(slot.object.get());
  extensions_.push_back(std::move(slot));
  return made;
}
