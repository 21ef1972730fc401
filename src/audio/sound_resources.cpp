/*
 * Connects sounds to the resource manager. An extension holds the engine system and a factory, and
 * GetSound looks up a normalised path in the manager's sound cache before asking the factory.
 * Sounds made by the default factory are released through Release when the cache drops them.
 * InstallSoundSystem sets up that default factory, and SetSoundFactory can replace it.
 */
#include "audio/sound_resources.h"

#include "audio/engine/sound.h"
#include "audio/engine/system.h"
#include "audio/sound_loader.h"

namespace audio {
namespace {

struct SoundResources {
  std::unique_ptr<engine::System> system;
  SoundFactory factory;
};

// Sounds made by the system and given back to it when the cache lets them go.
render::ResourcePtr<engine::Sound> MakeCachedSound(engine::System* system, const std::string& path, bool loop) {
  engine::Sound* sound = LoadSound(system, path, loop ? engine::kModeLooping : engine::kModeOneShot);
  if (!sound) return render::NullResourcePtr<engine::Sound>();
  return render::ResourcePtr<engine::Sound>(sound, [](engine::Sound* s) { s->Release(); });
}

} // namespace

void InstallSoundSystem(CRefManager& resources, std::unique_ptr<engine::System> system) {
  SoundResources& sounds = resources.Extension<SoundResources>();
  sounds.system = std::move(system);
  engine::System* raw = sounds.system.get();
  // The lambda captures the raw pointer, so the extension remains the system's only owner.
  sounds.factory = [raw](const std::string& path, bool loop) { return MakeCachedSound(raw, path, loop); };
}

void SetSoundFactory(CRefManager& resources, SoundFactory factory) {
  resources.Extension<SoundResources>().factory = std::move(factory);
}

engine::System* SoundSystem(CRefManager& resources) { return resources.Extension<SoundResources>().system.get(); }

engine::Sound* GetSound(CRefManager& resources, const std::string& file, bool loop) {
  const std::string key = resources.NormalizeKey(file);
  render::ResourceCache<engine::Sound>& cache = resources.Cache<engine::Sound>();
  // A cache hit takes one more reference through Share and never calls the factory.
  if (engine::Sound* hit = cache.Share(key)) return hit;
  SoundFactory& factory = resources.Extension<SoundResources>().factory;
  if (!factory) return nullptr;
  // The factory receives the normalised key, while Add is also given the file name as passed in.
  render::ResourcePtr<engine::Sound> sound = factory(key, loop);
  if (!sound) return nullptr;
  return cache.Add(key, std::move(sound), file).resource.get();
}

} // namespace audio
