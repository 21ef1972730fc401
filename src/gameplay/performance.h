#pragma once
// The numbers of a performance: score, streak, multiplier, Star Power, rock
// meter and whammy, with the rules that read them (performance level, HUD
// rock level, stars, percent).

#include "song/lanes.h"

#include <array>

namespace gameplay {

inline constexpr int kLanes = song::kLaneCount;
inline constexpr float kRockMax = 200.0f;
inline constexpr float kRockStart = 100.0f;

struct Performance {
  float score = 0.0f;
  int multiplier = 1;
  int multiplierStep = 0;
  int streak = 0;
  int bestStreak = 0;
  int notesHit = 0;
  float starPower = 0.0f;
  float starPowerShown = 0.0f;
  bool starPowerActive = false;
  float rock = kRockStart;
  float rockShown = kRockStart;
  float whammy = 0.0f;
  std::array<bool, kLanes> phraseGlow{};
  std::array<float, kLanes> hitGlow{};
  std::array<float, kLanes> flameTimer{};

  // The multiplier points are scored with: doubled under Star Power (1..8).
  int MultiplierInForce() const { return starPowerActive ? multiplier * 2 : multiplier; }
};

// What the results screen reads.
struct ResultsSnapshot {
  int score = 0;
  int bestStreak = 0;
  int percent = 0;
  int difficulty = 0;
  int stars = 3;
};

// 0 (danger) to 3 (good): chooses the performance loop.
int PerformanceLevel(float rock);
// 0 to 2: the rock text and glow of the HUD.
int HudRockLevel(float rock);
// 3, 4 at twice the base score, 5 at three times.
int Stars(float score, int baseScore);
// Whole percent of notes hit; 0 when the difficulty has no notes.
int Percent(int notesHit, int noteCount);

} // namespace gameplay
