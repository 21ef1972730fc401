// Score, streak, multiplier, Star Power, rock meter and whammy.

#include "gameplay/play_screen.h"

#include "input/actions.h"
#include "input/joystick.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

namespace gameplay {
namespace {

// Rock points per performance level; PerformanceLevel and HudRockLevel divide the meter by it.
constexpr float kRockPerLevel = 66.666664f;
// Star Power granted for a completed phrase; AddStarPower also compares its amount with this to
// choose the sparkle count.
constexpr float kPhraseReward = 0.25f;
// At or above this half meter Star Power can be activated, and first reaching it plays the ready
// cue.
constexpr float kStarPowerUsable = 0.5f;
// Whammy above this lets a sustained phrase note charge Star Power.
constexpr float kWhammyThreshold = 0.05f;

} // namespace

// Example: rock 100 gives r = 1.5, floor(1.4) = 1, level 2; rock 40 gives r = 0.6, level 1; rock
// 20 gives r = 0.3, level 1, then dropped to 0 because r < 0.5.
int PerformanceLevel(float rock) {
  const float r = rock / kRockPerLevel;
  int level = std::max(0, static_cast<int>(std::floor(r - 0.1f))) + 1;
  if (r < 0.5f) level -= 1;
  return level;
}

// The same floor without the +1 and the half-level drop: rock 100 gives 1 here, where
// PerformanceLevel gives 2.
int HudRockLevel(float rock) { return std::max(0, static_cast<int>(std::floor(rock / kRockPerLevel - 0.1f))); }

// Three stars is the least; with base 1000, 2000 earns four and 3000 five. A base of 0 gives five
// for any score of at least 0.
int Stars(float score, int baseScore) {
  const double base = baseScore;
  if (score >= 3.0 * base) return 5;
  if (score >= 2.0 * base) return 4;
  return 3;
}

// Floored, so 2 of 3 notes gives 66; a count of zero or less gives 0.
int Percent(int notesHit, int noteCount) {
  if (noteCount <= 0) return 0;
  return static_cast<int>(std::floor(static_cast<double>(notesHit) / noteCount * 100.0));
}

void PlayScreen::RegisterHit(const LaneNotes& notes, bool byTap) {
  bool rewardDue = false;
  song::StarPowerPhrase* rewarded = nullptr;
  // A note already marked hitByTap is not scored again, but its hitByTap is still overwritten with
  // byTap.
  for (song::ChartNote* note : notes) {
    if (!note) continue;
    if (!note->hitByTap) {
      note->hit = true;
      ++perf_.notesHit;
      // Each note adds 50 times the multiplier in force, so a three-note chord at 4x adds 600.
      perf_.score += 50.0f * static_cast<float>(perf_.MultiplierInForce());
      if (note->lastOfPhrase && note->phrase) {
        if (!perf_.starPowerActive) {
          if (!note->phrase->broken && !note->phrase->consumed) {
            rewardDue = true;
            rewarded = note->phrase;
          }
        } else {
          // Completed under Star Power: the reward is forfeited.
          note->phrase->consumed = true;
        }
      }
      events_->OnHit(*note, byTap);
    }
    note->hitByTap = byTap;
  }

  // The reward is applied once, after the loop, even when several notes of the chord end the same
  // phrase.
  if (rewardDue) {
    rewarded->consumed = true;
    for (int lane = 0; lane < kLanes; ++lane) {
      // hitByTap was just set to byTap, so a hit registered by tap shows no phrase flames.
      if (notes[lane] && !notes[lane]->hitByTap) {
        perf_.flameTimer[lane] = 0.3f;
        events_->OnPhraseFlame(lane);
      }
    }
    PlaySound(SOUND_PHRASE_COMPLETE);
    AddStarPower(kPhraseReward);
  }

  if (chart_) chart_->UnmuteGuitar();

  // One streak step per call, however many notes.
  AddRock(perf_.starPowerActive ? 4.0f : 1.0f);
  ++perf_.streak;
  ++perf_.multiplierStep;
  perf_.bestStreak = std::max(perf_.bestStreak, perf_.streak);
  // At 4x the step is held at 10. Below it, the step must pass 10, so each rise of the multiplier
  // takes eleven calls after a reset.
  if (perf_.multiplier == 4) {
    perf_.multiplierStep = 10;
  } else if (perf_.multiplierStep > 10) {
    ++perf_.multiplier;
    perf_.multiplierStep = 0;
  }

  for (int lane = 0; lane < kLanes; ++lane) {
    if (lanes_[lane].fretHeld && notes[lane]) {
      perf_.hitGlow[lane] = 0.001f;
      perf_.phraseGlow[lane] = notes[lane]->phrase && !notes[lane]->phrase->broken;
    }
  }
}

// A miss resets streak and multiplier and breaks the note's phrase, so that phrase can no longer
// grant a reward.
void PlayScreen::RegisterMiss(song::ChartNote* note, bool silent) {
  if (!silent) PlaySound(SOUND_MISS);
  perf_.streak = 0;
  perf_.multiplierStep = 0;
  perf_.multiplier = 1;
  if (note) {
    note->missed = true;
    if (note->phrase) note->phrase->broken = true;
  }
  if (chart_) chart_->MuteGuitar();
  events_->OnMiss(note, silent);
}

void PlayScreen::AddRock(float delta) { perf_.rock = std::clamp(perf_.rock + delta, 0.0f, kRockMax); }

void PlayScreen::AddStarPower(float amount) {
  // The ready cue fires only on the call that crosses 0.5 from below, for example 0.4 + 0.25.
  if (perf_.starPower < kStarPowerUsable && perf_.starPower + amount >= kStarPowerUsable) {
    PlaySound(SOUND_STAR_POWER_READY);
    events_->OnStarPowerReady();
  }
  perf_.starPower = std::min(1.0f, perf_.starPower + amount);
  // A phrase reward shows floor(meter * 20) sparkle pairs, so 0.75 gives 15; any other amount
  // shows 1.
  events_->OnStarPowerSparkles(amount == kPhraseReward ? static_cast<int>(std::floor(perf_.starPower * 20.0f)) : 1);
}

void PlayScreen::ActivateStarPower() {
  if (perf_.starPower < kStarPowerUsable) return;
  // The event fires only on the change from inactive; calls while already active just keep the
  // flag set.
  if (!perf_.starPowerActive) {
    const float speed = chart_ ? chart_->CurrentSpeed() : 1.0f;
    // At zero speed kHighwaySeconds is used instead of dividing by zero.
    events_->OnStarPowerActivated(speed != 0.0f ? 2.0f / speed : kHighwaySeconds);
  }
  perf_.starPowerActive = true;
}

void PlayScreen::UpdateStarPower(float dt) {
  // The shown meter drops to the real one at once, but rises toward it at only 0.5 per second.
  if (perf_.starPower < perf_.starPowerShown) {
    perf_.starPowerShown = perf_.starPower;
  } else {
    perf_.starPowerShown = std::min(perf_.starPower, perf_.starPowerShown + 0.5f * dt);
  }
  if (!perf_.starPowerActive || !chart_) return;
  // A full meter lasts eight measures at the current tempo.
  const float bpm = chart_->CurrentBpm();
  // At 120 bpm with 4 beats per measure: 4 * 8 * 60 / 120 = 16 seconds. A measure length of zero
  // or less empties the meter in one step.
  const float measureSeconds = static_cast<float>(chart_->BeatsPerMeasure()) * 8.0f * 60.0f / bpm;
  perf_.starPower -= measureSeconds > 0.0f ? dt / measureSeconds : perf_.starPower;
  if (perf_.starPower <= 0.0f) {
    perf_.starPower = 0.0f;
    perf_.starPowerActive = false;
    events_->OnStarPowerEnded();
  }
}

void PlayScreen::UpdateWhammy(float dt) {
  const float target = liveTailSeen_ ? input::WhammyValue(joystick_, keyboard_, settings_) : 0.0f;
  // The new value keeps sqrt(dt) of the gap to the target, capped at 1; at dt = 0.01 one tenth of
  // the gap remains.
  const float factor = std::min(std::sqrt(std::max(dt, 0.0f)), 1.0f);
  perf_.whammy = (perf_.whammy - target) * factor + target;
  // The shown rock moves toward the real rock at 50 per second and never passes it.
  const float step = 50.0f * dt;
  if (perf_.rockShown < perf_.rock) {
    perf_.rockShown = std::min(perf_.rock, perf_.rockShown + step);
  } else {
    perf_.rockShown = std::max(perf_.rock, perf_.rockShown - step);
  }
  if (chart_) chart_->SetWhammy(perf_.whammy);
}

void PlayScreen::AccrueSustain(float dt, const LaneNotes& sounding) {
  if (!chart_) return;
  const float clicks = static_cast<float>(chart_->ClicksPerBeat());
  bool first = true;
  for (const song::ChartNote* note : sounding) {
    if (!note) continue;
    // Ticks over clicks per beat: 960 ticks at 480 per beat is 2 beats.
    const float beats = static_cast<float>(note->tickDuration) / clicks;
    // Only the first sounding note charges Star Power, so a sustained chord charges once, not once
    // per lane.
    if (first) {
      first = false;
      if (note->phrase && !note->phrase->broken && perf_.whammy > kWhammyThreshold && note->duration > 0.0f) {
        // Over the note's whole duration this adds beats / 30, about 0.067 for a 2-beat sustain
        // held with the whammy throughout.
        AddStarPower(beats / 30.0f / note->duration * dt);
      }
    }
    // Every sounding note scores 25 points per beat of its length, times the multiplier, spread
    // over each second it sounds.
    perf_.score += dt * static_cast<float>(perf_.MultiplierInForce()) * 25.0f * beats;
  }
}

void PlayScreen::RefreshResults() {
  results_.score = static_cast<int>(perf_.score);
  results_.bestStreak = perf_.bestStreak;
  results_.difficulty = PlayedDifficulty();
  results_.percent = chart_ ? Percent(perf_.notesHit, chart_->NoteCount(results_.difficulty)) : 0;
  results_.stars = Stars(perf_.score, chart_ ? chart_->BaseScore(results_.difficulty) : 0);
}

void PlayScreen::UpdatePerformanceLoops(float dt) {
  const int level = PerformanceLevel(perf_.rock);
  const float target = perf_.starPowerActive ? 1.0f : 0.7f;
  for (int slot = 0; slot < static_cast<int>(loops_.size()); ++slot) {
    LoopSlot& loop = loops_[slot];
    // Only the slot matching the level fades toward the target at 1 per second; the other playing
    // slots fade out at 1 per second and are stopped at 0.
    if (slot == level) {
      if (loop.channel >= 0) {
        if (loop.volume < target) {
          loop.volume = std::min(target, loop.volume + dt);
        } else {
          loop.volume = std::max(target, loop.volume - dt);
        }
        if (sounds_) sounds_->SetVolume(loop.channel, loop.volume);
      } else if (sounds_) {
        // The start volume is truncated to an int, so any volume below 1 is passed as 0 and the
        // loop then fades in through SetVolume.
        loop.channel = sounds_->PlayRandom(SOUND_LOOP_DANGER + level, static_cast<int>(loop.volume));
      }
    } else if (loop.channel >= 0) {
      loop.volume -= dt;
      if (loop.volume <= 0.0f) {
        if (sounds_) sounds_->Stop(loop.channel);
        loop.channel = -1;
        loop.volume = 0.0f;
      } else if (sounds_) {
        sounds_->SetVolume(loop.channel, loop.volume);
      }
    }
  }
}

} // namespace gameplay
