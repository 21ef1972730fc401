#pragma once
// What the play screen's rules tell the outside world: sounds to play and
// the moments the presentation (effects, HUD banners) and the simulator's log
// react to. Every hook has an empty default.

#include <string>

namespace song {
struct ChartNote;
}

namespace gameplay {

// Sound sets of the play screen's sound bank.
enum SoundSet : int {
  SOUND_MISS = 0,
  SOUND_STAR_POWER_READY = 1,
  SOUND_PHRASE_COMPLETE = 2,
  SOUND_EXPLOSION = 3,
  SOUND_LOOP_DANGER = 4, // performance loops 4..7 by level 0..3
  SOUND_SONG_INTRO = 8,
  SOUND_INTRO = 9,
};

// Sounds of the pause menu.
enum PauseSound : int {
  PAUSE_SOUND_MOVE = 0,
  PAUSE_SOUND_FORWARD = 1,
  PAUSE_SOUND_BACK = 2,
};

// Plays sounds from the sound bank by set; channels are small handles.
class PlaySounds {
public:
  virtual ~PlaySounds() = default;
  // A random sound of `set` at the whole-number volume; the channel, or -1
  // when the set has no sound.
  virtual int PlayRandom(int set, int volume) = 0;
  virtual void SetVolume(int channel, float volume) = 0;
  virtual void Stop(int channel) = 0;
};

class PlayEvents {
public:
  virtual ~PlayEvents() = default;

  virtual void OnSound(int set) {}
  virtual void OnHit(const song::ChartNote& note, bool byTap) {}
  // `note` is null for an over-strum.
  virtual void OnMiss(const song::ChartNote* note, bool silent) {}
  // A hit sustain let go too early (the note is now missed).
  virtual void OnSustainDropped(const song::ChartNote& note) {}

  // A song starts: its stage is loaded (and kept until OnStageUnload).
  virtual void OnStageLoad() {}
  virtual void OnStageUnload() {}
  virtual void OnIntro(const std::string& title, const std::string& line, const std::string& artist) {}
  virtual void OnPhraseFlame(int lane) {}
  virtual void OnStarPowerSparkles(int pairs) {}
  virtual void OnStarPowerReady() {}
  // Lightning over the upcoming notes within `windowSeconds`.
  virtual void OnStarPowerActivated(float windowSeconds) {}
  virtual void OnStarPowerEnded() {}
  virtual void OnSongOver(bool completed) {}
  virtual void OnBoardExplosion() {}
  virtual void OnPause() {}
  virtual void OnResume() {}
  virtual void OnPauseSelection(int selection) {}
  virtual void OnPauseSound(int sound) {}
  virtual void OnChartExported(int difficulty, bool written) {}
};

} // namespace gameplay
