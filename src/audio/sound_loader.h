#pragma once
// Loading sounds by name, and the cache interface sound banks fetch their
// sounds through (the resource manager provides it in the game).

#include "audio/engine/system.h"

#include <map>
#include <string>
#include <string_view>

// A sound (kCreateStream in `flags` makes a stream) loaded from a game name;
// null when the system is missing or the file cannot be opened or read.
audio::engine::Sound* LoadSound(audio::engine::System* system, std::string_view name, unsigned flags);

class SoundCache {
public:
  virtual ~SoundCache() = default;
  // A counted reference to the sound of that name, loaded with `flags` on
  // first use; null when it cannot be loaded.
  virtual audio::engine::Sound* GetSound(std::string_view name, unsigned flags) = 0;
  // Gives back one reference.
  virtual void ReleaseSound(audio::engine::Sound* sound) = 0;
};

// A cache by upper-cased name with reference counts. Sounds stay loaded
// until PurgeUnused or destruction, like the resource manager's caches.
class SimpleSoundCache final : public SoundCache {
public:
  explicit SimpleSoundCache(audio::engine::System* system) : system_(system) {}
  ~SimpleSoundCache() override;
  SimpleSoundCache(const SimpleSoundCache&) = delete;
  SimpleSoundCache& operator=(const SimpleSoundCache&) = delete;

  audio::engine::Sound* GetSound(std::string_view name, unsigned flags) override;
  void ReleaseSound(audio::engine::Sound* sound) override;
  // Frees the sounds nobody holds.
  void PurgeUnused();
  int References(std::string_view name) const;

private:
  struct Entry {
    audio::engine::Sound* sound = nullptr;
    int references = 0;
  };
  audio::engine::System* system_;
  std::map<std::string, Entry> entries_;
};
