/*
 * Implements CRefManager's asset requests and its operations over all caches. The loaders turn
 * file names into normalised keys and go to the typed cache from Cache<T>(). Most of them pass a
 * lambda that builds the asset only when the cache has nothing under that key. Materials are keyed
 * by all five image names joined by MaterialKey, while fonts, cube maps and videos use one
 * normalised path. PurgeUnused, ReleaseAll and the device-reset calls walk caches_, a std::map
 * keyed by purge order, so each visits the kinds in ascending order.
 */
#include "render/ref_manager.h"

#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "render/cube_texture.h"
#include "render/font.h"
#include "render/material.h"
#include "render/resource_names.h"
#include "render/video_source.h"

namespace render {
// Cache<T>() installs these as device hooks because the trait declares both functions; each one
// only forwards to the material's or cube map's own call.
void CacheTraits<CMaterial>::Invalidate(CMaterial& material) { material.InvalidateRenderTarget(); }
void CacheTraits<CMaterial>::Restore(CMaterial& material, Device& device) { material.RestoreRenderTarget(device); }
void CacheTraits<CCubeTexture>::Invalidate(CCubeTexture& cube) { cube.Invalidate(); }
void CacheTraits<CCubeTexture>::Restore(CCubeTexture& cube, Device& device) { cube.Restore(device); }
} // namespace render

CRefManager::CRefManager(CSettings* settings, std::string gameFolder)
    : settings_(settings), gameFolder_(std::move(gameFolder)) {}

// The caches are emptied first, while the extensions still exist. Popping one at a time then
// destroys the extensions in reverse order of creation, which vector::clear does not promise.
CRefManager::~CRefManager() {
  ReleaseAll();
  while (!extensions_.empty()) extensions_.pop_back();
}

void CRefManager::PurgeOrderClash(int order) {
  std::fprintf(stderr, "resource manager: two kinds of resource share purge order %d\n", order);
  std::abort();
}

std::string CRefManager::NormalizeKey(std::string_view name) const { return render::NormalizeKey(name, gameFolder_); }

std::string CRefManager::MaterialKey(const std::array<std::string, 5>& images) {
  // The unit separator cannot appear in a file name the game builds.
  std::string key;
  // Separators go between all five slots even when they are empty, so each name keeps its
  // position: {"A","B","","",""} gives A, separator, B and three more separators, which differs
  // from the key for {"AB","","","",""}.
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (i) key += '\x1F';
    key += images[i];
  }
  return key;
}

CMaterial* CRefManager::LoadMaterial(render::Device& device, const std::array<std::string, 5>& images, bool unique) {
  std::array<std::string, 5> keys;
  // Empty names stay empty instead of being normalised, so the loader below can still tell an
  // absent image from one that was given.
  for (std::size_t i = 0; i < images.size(); ++i) keys[i] = images[i].empty() ? std::string() : NormalizeKey(images[i]);
  return Cache<CMaterial>().GetOrLoad(MaterialKey(keys), unique, [&] {
    auto material = std::make_unique<CMaterial>(this);
    // An alpha image in slot 1 makes slot 0 load through LoadBaseWithAlpha with both names;
    // without one, slot 0 loads alone with colour keying off.
    if (!keys[1].empty())
      material->LoadBaseWithAlpha(device, keys[0], keys[1]);
    else if (!keys[0].empty())
      material->LoadBase(device, keys[0], false, 0);
    if (!keys[2].empty()) material->LoadImage2(device, keys[2]);
    if (!keys[3].empty()) material->LoadImage3(device, keys[3]);
    if (!keys[4].empty()) material->LoadImage4(device, keys[4]);
    return material;
  });
}

CMaterial* CRefManager::GetMaterial(render::Device& device, const std::string& image0, const std::string& image1,
                                    const std::string& image2, const std::string& image3, const std::string& image4,
                                    bool unique) {
  return LoadMaterial(device, {image0, image1, image2, image3, image4}, unique);
}

CMaterial* CRefManager::GetImageMaterial(render::Device& device, const std::string& colourImage,
                                         const std::string& alphaImage, bool unique) {
  return LoadMaterial(device, {colourImage, alphaImage, {}, {}, {}}, unique);
}

CMaterial* CRefManager::GetSimpleMaterial(render::Device& device, const std::string& image, bool colourKeyOn,
                                          std::uint32_t colourKey, bool unique) {
  const std::string file = image.empty() ? std::string() : NormalizeKey(image);
  const std::string key = MaterialKey({file, {}, {}, {}, {}});
  if (!unique) {
    // GetOrLoad cannot serve here because a cached entry is shared only when its HasAlpha matches
    // colourKeyOn; the colourKey value itself is not compared.
    CMaterial* hit = Cache<CMaterial>().Share(key, [&](const CMaterial& m) { return m.HasAlpha() == colourKeyOn; });
    if (hit) return hit;
  }
  // Reached on a miss or when unique is set; the new material becomes another entry under the same
  // key, so one key can hold materials with either alpha flag.
  auto material = std::make_unique<CMaterial>(this);
  if (!file.empty()) material->LoadBase(device, file, colourKeyOn, colourKey);
  return Cache<CMaterial>().Add(key, std::move(material)).resource.get();
}

CMaterial* CRefManager::AddMaterialRef(CMaterial* material) {
  // Returns nullptr for a null pointer or when AddRef reports the material is not cached;
  // otherwise it returns the same pointer with its count raised.
  return material && Cache<CMaterial>().AddRef(material) ? material : nullptr;
}

CMaterial* CRefManager::AddMaterialRef(std::unique_ptr<CMaterial> material) {
  if (!material) return nullptr;
  std::string key = base::ToUpper(material->ImageName(0));
  return Cache<CMaterial>().Add(std::move(key), std::move(material)).resource.get();
}

CFont* CRefManager::GetFont(const std::string& file) {
  const std::string key = NormalizeKey(file);
  return Cache<CFont>().GetOrLoad(key, false, [&] { return std::make_unique<CFont>(key); });
}

CCubeTexture* CRefManager::GetCubeTexture(render::Device& device, const std::string& file) {
  const std::string key = NormalizeKey(file);
  return Cache<CCubeTexture>().GetOrLoad(key, false, [&] {
    auto cube = std::make_unique<CCubeTexture>();
    cube->LoadFromFile(device, key);
    return cube;
  });
}

CCubeTexture* CRefManager::CreateCubeTexture(render::Device& device, std::uint32_t size, std::uint32_t kind) {
  auto cube = std::make_unique<CCubeTexture>();
  cube->Create(device, size, kind);
  // Add is used rather than GetOrLoad, so each call yields a new cube map under the shared key
  // NONE.
  return Cache<CCubeTexture>().Add("NONE", std::move(cube)).resource.get();
}

render::VideoSource* CRefManager::GetVideo(render::Device& device, const std::string& file, bool autoUpdate) {
  const std::string key = NormalizeKey(file);
  if (render::VideoSource* hit = Cache<render::VideoSource>().Share(key)) return hit;
  render::ResourcePtr<render::VideoSource> video = render::NullResourcePtr<render::VideoSource>();
  // If there is no factory, or it yields nothing, an UnloadedVideo stands in, so the returned
  // pointer is not null and the name stays cached.
  if (videoFactory_) video = videoFactory_(device, key);
  if (!video) video = render::MakeResourcePtr<render::VideoSource>(std::make_unique<render::UnloadedVideo>());
  auto& entry = Cache<render::VideoSource>().Add(key, std::move(video), file);
  entry.autoUpdate = autoUpdate;
  return entry.resource.get();
}

std::size_t CRefManager::PurgeUnused() {
  std::size_t removed = 0;
  // std::map iterates keys in ascending order, so models (below 100) are purged before materials
  // (100), with fonts (140) last. The sum counts the assets destroyed across all caches.
  for (auto& [order, slot] : caches_) removed += slot.cache->PurgeUnused();
  return removed;
}

void CRefManager::ReleaseAll() {
  for (auto& [order, slot] : caches_) slot.cache->Clear();
}

void CRefManager::InvalidateDeviceObjects() {
  for (auto& [order, slot] : caches_) slot.cache->InvalidateDeviceObjects();
}

void CRefManager::RestoreDeviceObjects(render::Device& device) {
  for (auto& [order, slot] : caches_) slot.cache->RestoreDeviceObjects(device);
}

void CRefManager::Update(float seconds) {
  // Videos advance before materials animate. Entries with a null resource are skipped, and only
  // videos whose entry has autoUpdate set move.
  Cache<render::VideoSource>().ForEach([&](render::ResourceEntry<render::VideoSource>& entry) {
    if (entry.autoUpdate && entry.resource) entry.resource->Update(seconds);
  });
  Cache<CMaterial>().ForEach([&](render::ResourceEntry<CMaterial>& entry) {
    if (entry.resource) entry.resource->UpdateAnimation(seconds);
  });
}
