/*
 * Turns the play state into HUD texture offsets and tail layout numbers for the highway's drawing
 * code. Each function reads a Performance or a chart note and returns a plain value, such as a
 * digit array, a u or v offset, a glow width, a tail texture row or a section count. None keeps
 * state, so calls may come in any order.
 */
#include "gameplay/highway_layout.h"

#include "song/song_chart.h"

#include <algorithm>
#include <cmath>

namespace gameplay {

std::array<int, 6> ScoreDigits(float score) {
  // Truncates toward zero before clamping, so 1234.7 gives digits 0,0,1,2,3,4 and 1500000 gives
  // 9,9,9,9,9,9.
  long long value = score > 0.0f ? static_cast<long long>(score) : 0;
  value = std::min<long long>(value, 999999);
  std::array<int, 6> digits{};
  for (int i = 5; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<int>(value % 10);
    value /= 10;
  }
  return digits;
}

float MultiplierPlateV(const Performance& perf) {
  const int shown = perf.starPowerActive ? 5 : std::clamp(perf.multiplier, 1, 4);
  // Multiplier 3 gives 2 * 109 / 1024; Star Power always uses the fifth cell, 4 * 109 / 1024.
  return static_cast<float>(shown - 1) * 109.0f / 1024.0f;
}

int RockTextLevel(const Performance& perf) { return perf.starPowerActive ? 3 : HudRockLevel(perf.rock); }

float StreakLightV(const Performance& perf, int index) {
  // Lights above the current step stay unlit; lit ones share one cell, multiplier 2 giving 2 * 32
  // / 256.
  if (index > perf.multiplierStep) return 0.0f;
  const int cell = perf.starPowerActive ? 4 : std::min(perf.multiplier, 3);
  return static_cast<float>(cell) * 32.0f / 256.0f;
}

float BarGlowWidth(const Performance& perf, float pulse) {
  if (perf.starPower >= 0.5f || perf.starPowerActive) return 6.0f + 3.0f * std::sin(pulse);
  return 4.0f;
}

int TailRowFor(const song::ChartNote& note, int lane, bool fretHeld, const Performance& perf) {
  if (note.missed || (note.hit && !fretHeld)) return kTailRowDead;
  const bool intactPhrase = note.phrase && !note.phrase->broken;
  if (perf.starPowerActive || (perf.whammy > 0.05f && intactPhrase)) return kTailRowStarPower;
  return LiveTailRow(lane);
}

int TailSectionCount(float length, int capacity) {
  if (!(length >= 0.0f)) return 0;
  // Length 20 gives floor(18 / 6) + 2 = 5; length 0 gives 1, so it is not drawn; a NaN length
  // fails the check above and gives 0.
  const int count = static_cast<int>(std::floor((length - 2.0f) / kTailStep)) + 2;
  return std::clamp(count, 0, capacity);
}

} // namespace gameplay
