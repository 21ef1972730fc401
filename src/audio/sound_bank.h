#pragma once
// Numbered sets of interchangeable sounds; PlayRandom plays one of a set.
// The sounds belong to the cache: the bank holds references, not sounds.

#include "audio/engine/system.h"
#include "audio/sound_loader.h"

#include <string_view>
#include <vector>

class SoundBank {
public:
  SoundBank(audio::engine::System* system, SoundCache* cache) : system_(system), cache_(cache) {}
  ~SoundBank() { ReleaseSounds(); }
  SoundBank(const SoundBank&) = delete;
  SoundBank& operator=(const SoundBank&) = delete;

  // Adds a sound to set `set` (growing the sets as needed); negative sets
  // and sounds that cannot be loaded are skipped.
  void AddSound(int set, std::string_view file, bool loop);
  // Plays a sound of the set chosen at random at volume `volume` (1 full,
  // 0 silent). An unknown or empty set plays nothing and gives no channel.
  audio::engine::Channel PlayRandom(int set, int volume);
  // Gives every reference back to the cache and empties the sets.
  void ReleaseSounds();

  int SetCount() const { return static_cast<int>(sets_.size()); }
  int SoundCount(int set) const;

private:
  audio::engine::System* system_;
  SoundCache* cache_;
  std::vector<std::vector<audio::engine::Sound*>> sets_;
};
