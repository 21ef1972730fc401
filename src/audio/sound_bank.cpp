/*
 * Keeps numbered sets of sounds fetched from a SoundCache and plays a randomly picked member of a
 * set. Each AddSound takes one cache reference, and ReleaseSounds gives every one of them back.
 */
#include "audio/sound_bank.h"

#include "base/random.h"

void SoundBank::AddSound(int set, std::string_view file, bool loop) {
  if (set < 0 || !cache_) return;
  using namespace audio::engine;
  unsigned mode = loop ? kModeLooping : kModeOneShot;
  Sound* sound = cache_->GetSound(file, mode);
  if (!sound) return;
  // Sets grow to reach the index; any indices skipped over stay as empty sets that play nothing.
  if (static_cast<std::size_t>(set) >= sets_.size()) sets_.resize(static_cast<std::size_t>(set) + 1);
  sets_[static_cast<std::size_t>(set)].push_back(sound);
}

audio::engine::Channel SoundBank::PlayRandom(int set, int volume) {
  if (set < 0 || static_cast<std::size_t>(set) >= sets_.size() || !system_) return {};
  const auto& sounds = sets_[static_cast<std::size_t>(set)];
  if (sounds.empty()) return {};
  audio::engine::Sound* sound =
      sounds[static_cast<std::size_t>(base::RandomInt(0, static_cast<int>(sounds.size()) - 1))];
  audio::engine::Channel channel;
  // Started paused so that not one frame is mixed before the volume is set.
  if (system_->PlaySound(sound, true, &channel) != audio::engine::Result::Ok) return {};
  channel.SetVolume(static_cast<float>(volume));
  channel.SetPaused(false);
  return channel;
}

void SoundBank::ReleaseSounds() {
  if (cache_) {
    for (auto& set : sets_) {
      for (audio::engine::Sound* sound : set) cache_->ReleaseSound(sound);
    }
  }
  // References were given back one per stored entry, so a sound added twice is released twice.
  sets_.clear();
}

int SoundBank::SoundCount(int set) const {
  if (set < 0 || static_cast<std::size_t>(set) >= sets_.size()) return 0;
  return static_cast<int>(sets_[static_cast<std::size_t>(set)].size());
}
