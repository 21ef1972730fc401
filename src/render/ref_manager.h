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
// Kinds built elsewhere (models, scenes, morph data and objects, skinned
// meshes, objects and animations, sounds, videos) have their caches here,
// typed but filled by their own code: a kind's get-or-load is
//   cache.GetOrLoad(manager.NormalizeKey(file), unique, [&] { ...load... })
// and any device objects it holds are handled through the cache's device
// hooks. Sounds and videos are made by factories their libraries register.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "render/resource_cache.h"

class CSettings;
class CMaterial;
class CFont;
class CCubeTexture;
class CModel;
class CStage;
class CMorphModel;
class CMorphObject;
class CSkinnedMesh;
class CSkinnedObject;
class CSkeletalAnimation;
namespace audio::engine {
class Sound;
class System;
} // namespace audio::engine
namespace render {
class Device;
class VideoSource;
} // namespace render

class CRefManager {
public:
  using Sound = audio::engine::Sound;
  // Makes a sound from a normalised path; nullptr when it cannot.
  using SoundFactory = std::function<render::ResourcePtr<Sound>(const std::string& path, bool loop)>;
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
  Sound* GetSound(const std::string& file, bool loop);

  // One reference less (nothing is destroyed; unknown pointers are ignored).
  void Release(CMaterial* material) { materials_.Release(material); }
  void Release(CFont* font) { fonts_.Release(font); }
  void Release(CCubeTexture* cube) { cubes_.Release(cube); }
  void Release(render::VideoSource* video) { videos_.Release(video); }
  void Release(Sound* sound) { sounds_.Release(sound); }
  void Release(CModel* model) { models_.Release(model); }
  void Release(CStage* scene) { scenes_.Release(scene); }
  void Release(CMorphModel* morph) { morphModels_.Release(morph); }
  void Release(CMorphObject* object) { morphObjects_.Release(object); }
  void Release(CSkinnedMesh* mesh) { skinnedMeshes_.Release(mesh); }
  void Release(CSkinnedObject* object) { skinnedObjects_.Release(object); }
  void Release(CSkeletalAnimation* animation) { skinnedAnimations_.Release(animation); }

  // Destroys every asset whose count is 0, cache by cache: models, scenes,
  // morph objects, morph data, skinned objects, skinned meshes, skinned
  // animations, materials, sounds, videos, cube maps, fonts. Returns how
  // many were destroyed.
  std::size_t PurgeUnused();
  // Destroys everything regardless of counts, in the same order.
  void ReleaseAll();

  // Around a device reset: skinned meshes' dynamic buffers, cube maps,
  // materials' render targets; released in that order and made again in it.
  void InvalidateDeviceObjects();
  void RestoreDeviceObjects(render::Device& device);

  // Once per frame: videos that asked for it advance, then every material's
  // texture animation.
  void Update(float seconds);

  // Factories and the sound system (released after every cache is empty).
  void SetSoundFactory(SoundFactory factory) { soundFactory_ = std::move(factory); }
  void SetVideoFactory(VideoFactory factory) { videoFactory_ = std::move(factory); }
  void SetSoundSystem(render::ResourcePtr<audio::engine::System> system) { soundSystem_ = std::move(system); }
  audio::engine::System* SoundSystem() const { return soundSystem_.get(); }

  CSettings* Settings() const { return settings_; }
  const std::string& GameFolder() const { return gameFolder_; }

  // The caches.
  render::ResourceCache<CModel>& Models() { return models_; }
  render::ResourceCache<CStage>& Scenes() { return scenes_; }
  render::ResourceCache<CMorphObject>& MorphObjects() { return morphObjects_; }
  render::ResourceCache<CMorphModel>& MorphModels() { return morphModels_; }
  render::ResourceCache<CSkinnedObject>& SkinnedObjects() { return skinnedObjects_; }
  render::ResourceCache<CSkinnedMesh>& SkinnedMeshes() { return skinnedMeshes_; }
  render::ResourceCache<CSkeletalAnimation>& SkinnedAnimations() { return skinnedAnimations_; }
  render::ResourceCache<CMaterial>& Materials() { return materials_; }
  render::ResourceCache<Sound>& Sounds() { return sounds_; }
  render::ResourceCache<render::VideoSource>& Videos() { return videos_; }
  render::ResourceCache<CCubeTexture>& CubeMaps() { return cubes_; }
  render::ResourceCache<CFont>& Fonts() { return fonts_; }

  // Skinned animations are keyed by file, animation name and a value.
  static std::string SkinnedAnimationKey(const std::string& normalisedFile, const std::string& name, float value);
  // The key of a material: its five normalised image names.
  static std::string MaterialKey(const std::array<std::string, 5>& images);

private:
  CMaterial* LoadMaterial(render::Device& device, const std::array<std::string, 5>& images, bool unique);
  std::array<render::ResourceCacheBase*, 12> PurgeOrder();

  CSettings* settings_;
  std::string gameFolder_;
  render::ResourcePtr<audio::engine::System> soundSystem_ = render::NullResourcePtr<audio::engine::System>();
  SoundFactory soundFactory_;
  VideoFactory videoFactory_;

  render::ResourceCache<CModel> models_;
  render::ResourceCache<CStage> scenes_;
  render::ResourceCache<CMorphObject> morphObjects_;
  render::ResourceCache<CMorphModel> morphModels_;
  render::ResourceCache<CSkinnedObject> skinnedObjects_;
  render::ResourceCache<CSkinnedMesh> skinnedMeshes_;
  render::ResourceCache<CSkeletalAnimation> skinnedAnimations_;
  render::ResourceCache<CMaterial> materials_;
  render::ResourceCache<Sound> sounds_;
  render::ResourceCache<render::VideoSource> videos_;
  render::ResourceCache<CCubeTexture> cubes_;
  render::ResourceCache<CFont> fonts_;
};
