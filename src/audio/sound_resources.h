#pragma once
// Sounds kept by the resource manager: their cache, the sound system they
// are played by, and the factory that makes them. Sounds that cannot be made
// are not cached: every request for them tries again and gets nullptr.

#include <functional>
#include <memory>
#include <string>

#include "render/ref_manager.h"

namespace audio::engine {
class Sound;
class System;
} // namespace audio::engine

template <>
struct render::CacheTraits<audio::engine::Sound> {
  static constexpr int kPurgeOrder = 110;
};

namespace audio {

// Makes a sound from a normalised path; nullptr when it cannot.
using SoundFactory = std::function<render::ResourcePtr<engine::Sound>(const std::string& path, bool loop)>;

// Hands the sound system to the manager (released after every cache is
// empty) with a factory that loads sounds through it.
void InstallSoundSystem(CRefManager& resources, std::unique_ptr<engine::System> system);
// Replaces the factory (tests make sounds of their own).
void SetSoundFactory(CRefManager& resources, SoundFactory factory);
// nullptr before InstallSoundSystem, or when it was given none.
engine::System* SoundSystem(CRefManager& resources);

// The cached sound of that name (one more reference), else a new one from
// the factory; nullptr when there is no factory or it makes nothing.
engine::Sound* GetSound(CRefManager& resources, const std::string& file, bool loop);

} // namespace audio
