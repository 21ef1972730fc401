#pragma once
// Placement rules of the highway and its HUD: where a chart time lies on the
// board, which texture cell each HUD model shows, the needle's angle and the
// sustain tail's cross-sections. Pure functions, so the drawing code and its
// tests share one definition.

#include "gameplay/performance.h"

#include <array>
#include <cstddef>

namespace song {
struct ChartNote;
}

namespace gameplay {

// The board shows kHighwaySeconds of chart time over this many units.
inline constexpr float kBoardLength = 300.0f;
inline constexpr float kLaneSpacing = 10.0f;
inline constexpr float kBoardY = -1.0f; // base offset of every highway model
// Distance between two cross-sections of a sustain tail.
inline constexpr float kTailStep = 6.0f;
// Width of a tail whose wobble samples all hold the resting amplitude.
inline constexpr float kTailBaseWidth = 3.0f;
inline constexpr float kRestingWobble = 2.0f;
// Sections a strip can hold (two vertices each).
inline constexpr int kStripCapacity = 128;

inline float LaneX(int lane) { return -20.0f + kLaneSpacing * static_cast<float>(lane); }

// Distance ahead of the strike line of something at chart time `time`.
inline float TimeToZ(float time, float now) { return (time - now) / 2.0f * kBoardLength; }

// Whether an item at `time` is still ahead of the visible end of the board.
inline bool WithinHighway(float time, float now) { return time < now + 2.0f; }

// The six score digits, most significant first; scores beyond 999999 show
// 999999 and negative ones 0.
std::array<int, 6> ScoreDigits(float score);
// Texture u offset of digit cell `cell` (0..9, 10 is the "x" glyph).
inline float DigitU(int cell) { return static_cast<float>(cell) * 48.0f / 1024.0f; }
// v offset of the multiplier plate for the multiplier shown (1..4, 5 is
// the Star Power plate).
float MultiplierPlateV(const Performance& perf);
// Rock text level: 3 under Star Power, else the HUD rock level.
int RockTextLevel(const Performance& perf);
inline float RockTextV(int level) { return static_cast<float>(level) * 80.0f / 512.0f; }
inline float RockGlowV(int level) { return static_cast<float>(level) * 128.0f / 512.0f; }
inline float StarBarU(float starPower) { return -0.5f * starPower; }
// v offset of streak light `index` (1..10); 0 when unlit.
float StreakLightV(const Performance& perf, int index);
// Degrees about z: +40 at rock 0, 0 at 100, -40 at 200.
inline float NeedleDegrees(float rockShown) { return (rockShown / kRockMax - 0.5f) * -80.0f; }
// Height a fret button is raised by, from the lane's hit glow (0..1).
inline float FretRaise(float hitGlow) { return 4.0f * (hitGlow <= 0.5f ? hitGlow : 1.0f - hitGlow); }
// Star Power bar glow: length and width.
inline float BarGlowLength(float starPower) { return starPower * 16.0f + 2.0f; }
float BarGlowWidth(const Performance& perf, float pulse);

// Rows of the tail texture (8 rows; a strip shows one row across its width).
enum TailRow : int {
  kTailRowDead = 1,
  kTailRowStarPower = 7,
};
inline int LiveTailRow(int lane) { return lane + 2; }
// The row a sustain tail shows: dead (missed, or hit with the fret let go),
// Star Power (while it is active, or while whammying a note of an intact
// phrase), else the lane's own row.
int TailRowFor(const song::ChartNote& note, int lane, bool fretHeld, const Performance& perf);
struct RowSpan {
  float left = 0.0f;
  float right = 1.0f;
};
inline RowSpan TailRowSpan(int row) {
  const float base = static_cast<float>(row) / 8.0f;
  return {base + 0.001f, base + 0.124f};
}

// The number of sections (quads + 1 closing section) of a tail of `length`
// units: floor((length - 2) / 6) + 2, at most the strip's capacity; a tail
// with fewer than two sections is not drawn.
int TailSectionCount(float length, int capacity = kStripCapacity);

// Width of one tail cross-section from a wobble sample.
inline float TailWidth(float amplitude, float phase);

} // namespace gameplay

#include <cmath>

inline float gameplay::TailWidth(float amplitude, float phase) {
  return 1.5f * amplitude + 0.5f * (amplitude - kRestingWobble) * std::sin(phase);
}
