/*
 * Connects the play screen's sound bank to the resource manager and to the PlaySounds interface
 * the rules call. ResourceSoundCache fetches and releases sounds through the manager.
 * LoadPlaySounds fills the bank's sets. SoundBankPlaySounds plays a random sound of a set and
 * returns a small integer handle, an index into its channel list, which later SetVolume and Stop
 * calls use to reach that channel.
 */
#include "gameplay/play_sounds.h"

#include "audio/sound_resources.h"
#include "render/ref_manager.h"

#include <string>

namespace gameplay {

audio::engine::Sound* ResourceSoundCache::GetSound(std::string_view name, unsigned flags) {
  // Of flags, only the kLoopNormal bit is passed on, as the looping choice; other bits have no
  // effect here.
  return audio::GetSound(resources_, std::string(name), (flags & audio::engine::kLoopNormal) != 0);
}

void ResourceSoundCache::ReleaseSound(audio::engine::Sound* sound) {
  if (sound) resources_.Release(sound);
}

void LoadPlaySounds(SoundBank& bank) {
  // SOUND_MISS gets six variants, miss1 to miss6, for PlayRandom to choose among.
  for (int i = 1; i <= 6; ++i) bank.AddSound(SOUND_MISS, "SOUNDS/miss" + std::to_string(i) + ".wav", false);
  bank.AddSound(SOUND_STAR_POWER_READY, "SOUNDS/fillbar.wav", false);
  bank.AddSound(SOUND_PHRASE_COMPLETE, "SOUNDS/completesequence.wav", false);
  bank.AddSound(SOUND_EXPLOSION, "SOUNDS/explosion.wav", false);
  // The four loops fill consecutive sets from SOUND_LOOP_DANGER, so a performance level 0..3 added
  // to it picks a loop.
  bank.AddSound(SOUND_LOOP_DANGER + 0, "SOUNDS/songdanger.ogg", true);
  bank.AddSound(SOUND_LOOP_DANGER + 1, "SOUNDS/songpoor.ogg", true);
  bank.AddSound(SOUND_LOOP_DANGER + 2, "SOUNDS/songnormal.ogg", true);
  bank.AddSound(SOUND_LOOP_DANGER + 3, "SOUNDS/songgood.ogg", true);
  bank.AddSound(SOUND_SONG_INTRO, "SOUNDS/songintro.ogg", false);
  bank.AddSound(SOUND_INTRO, "SOUNDS/intro.wav", false);
}

int SoundBankPlaySounds::PlayRandom(int set, int volume) {
  audio::engine::Channel channel = bank_.PlayRandom(set, volume);
  if (!channel) return -1;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    bool playing = false;
    // The first slot whose channel reports an error or is not playing is reused, which keeps
    // handles small.
    if (channels_[i].IsPlaying(playing) != audio::engine::Result::Ok || !playing) {
      channels_[i] = channel;
      return static_cast<int>(i);
    }
  }
  channels_.push_back(channel);
  return static_cast<int>(channels_.size() - 1);
}

void SoundBankPlaySounds::SetVolume(int channel, float volume) {
  // Out-of-range handles, including the -1 PlayRandom returns when nothing played, are ignored.
  if (channel >= 0 && channel < static_cast<int>(channels_.size())) channels_[channel].SetVolume(volume);
}

void SoundBankPlaySounds::Stop(int channel) {
  if (channel >= 0 && channel < static_cast<int>(channels_.size())) {
    channels_[channel].Stop();
    // The slot then holds an empty channel rather than the stopped one.
    channels_[channel] = audio::engine::Channel();
  }
}

} // namespace gameplay
