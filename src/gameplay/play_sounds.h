#pragma once
// The play screen's sound bank: the sets of the table below, loaded once
// with the screen, played through the PlaySounds interface the rules use.
//
// 0 miss1..miss6.wav, 1 fillbar.wav, 2 completesequence.wav,
// 3 explosion.wav, 4..7 songdanger/songpoor/songnormal/songgood.ogg
// (looping), 8 songintro.ogg, 9 intro.wav; all under "SOUNDS/".

#include "audio/sound_bank.h"
#include "gameplay/play_events.h"

#include <vector>

class CRefManager;

namespace gameplay {

// The resource manager's sound cache as a sound bank sees it: sounds are
// counted references of the manager, so they obey its purge and release.
class ResourceSoundCache final : public SoundCache {
public:
  explicit ResourceSoundCache(CRefManager& resources) : resources_(resources) {}
  audio::engine::Sound* GetSound(std::string_view name, unsigned flags) override;
  void ReleaseSound(audio::engine::Sound* sound) override;

private:
  CRefManager& resources_;
};

// Fills `bank` with the play screen's sets.
void LoadPlaySounds(SoundBank& bank);

class SoundBankPlaySounds final : public PlaySounds {
public:
  explicit SoundBankPlaySounds(SoundBank& bank) : bank_(bank) {}
  int PlayRandom(int set, int volume) override;
  void SetVolume(int channel, float volume) override;
  void Stop(int channel) override;

private:
  SoundBank& bank_;
  // Channels handed out; a handle is an index here (reused once stopped).
  std::vector<audio::engine::Channel> channels_;
};

} // namespace gameplay
