// Fret state and the three judges (strum, fret change, sustain hold), plus
// the passive checks the highway walk runs for every visible note.

#include "gameplay/play_screen.h"

#include "input/actions.h"
#include "input/joystick.h"
#include "settings/settings.h"

#include <cmath>

namespace gameplay {
namespace {

// Starting nearest distance for the fret-change judge, so any candidate within the hit window
// counts as nearer.
constexpr float kTapStartDistance = 1000.0f;

// Visits the notes of one lane that judging looks at: from the first note
// that has not ended more than 1 s ago up to the first more than 3 s ahead.
template <typename Visit>
void ForJudgedNotes(song::SongChart& chart, int lane, float now, Visit visit) {
  // The loop stops at the first note more than kLookAhead ahead of now, so later notes in the lane
  // are never visited.
  auto notes = chart.Notes(chart.Difficulty(), lane);
  for (std::size_t i = chart.FirstNoteFrom(lane); i < notes.size(); ++i) {
    if (notes[i].time - now > kLookAhead) break;
    visit(notes[i]);
  }
}

// Each non-null lane adds 1, since the bool converts to 0 or 1.
int CountLanes(const LaneNotes& notes) {
  int count = 0;
  for (const song::ChartNote* note : notes) count += note != nullptr;
  return count;
}

// Drops every candidate but the nearest one whose tick lies at least
// `spread` ticks after the nearest one's.
void DropLateCandidates(LaneNotes& candidates, int nearestLane, std::int64_t spread) {
  // Requires candidates[nearestLane] to be non-null. With a spread of 4, notes 0 to 3 ticks after
  // the nearest stay, and one 4 ticks after is dropped.
  const std::int64_t nearestTick = candidates[nearestLane]->tick;
  for (int lane = 0; lane < kLanes; ++lane) {
    if (lane != nearestLane && candidates[lane] && candidates[lane]->tick - nearestTick >= spread) {
      candidates[lane] = nullptr;
    }
  }
}

} // namespace

// Subtracts the audio offset in milliseconds: chart time 10.0 with an offset of 50 gives 9.95.
float PlayScreen::JudgeNow() const {
  if (!chart_) return 0.0f;
  return chart_->Now() - static_cast<float>(settings_.GetInt(SettingId::AUDIOOFFSET)) / 1000.0f;
}

// Adds the video offset on top of the judged time, so highway drawing and judging can be shifted
// separately.
float PlayScreen::HighwayNow() const {
  return JudgeNow() + static_cast<float>(settings_.GetInt(SettingId::VIDEOOFFSET)) / 1000.0f;
}

// Lanes outside 0..kLanes-1 count as inactive; the grace timer lets a just-released fret still
// count.
bool PlayScreen::IsFretActive(int lane) const {
  return lane >= 0 && lane < kLanes && (lanes_[lane].fretHeld || lanes_[lane].fretGrace > 0.0f);
}

// Returns true when any lane went from held to released in this call; holding a fret resets its
// grace to kFretGrace.
bool PlayScreen::UpdateFrets() {
  bool released = false;
  for (int lane = 0; lane < kLanes; ++lane) {
    LaneState& state = lanes_[lane];
    if (ActionDown(ACTION_GREEN + lane)) {
      state.fretHeld = true;
      state.fretGrace = kFretGrace;
    } else {
      if (state.fretHeld) released = true;
      state.fretHeld = false;
    }
  }
  return released;
}

void PlayScreen::JudgeStrum() {
  if (!chart_) return;
  const float now = Now();
  LaneNotes candidates{};
  std::array<float, kLanes> distance{};
  LaneNotes sustains{};
  int sustainCount = 0;
  int nearestLane = -1;
  float nearestDistance = 0.0f;
  for (int lane = 0; lane < kLanes; ++lane) {
    ForJudgedNotes(*chart_, lane, now, [&](song::ChartNote& note) {
      const float d = std::fabs(note.time - now);
      // A note hit by a tap can still be strummed once without counting as a second hit.
      const bool strummedAlready = note.hit && !note.hitByTap;
      if (d <= kHitWindow && !note.missed && !strummedAlready) {
        if (!candidates[lane] || d < distance[lane]) {
          candidates[lane] = &note;
          distance[lane] = d;
        }
      }
      // Collects hit sustains that are still inside their required span, so a strum cannot change
      // the held frets without breaking them.
      if (note.IsSustain() && now >= note.time && now < note.End() - kSustainReleaseMargin && note.hit &&
          !note.missed) {
        sustains[lane] = &note;
        ++sustainCount;
      }
    });
    // The strict comparison keeps the lower lane on equal distances.
    if (candidates[lane] && (nearestLane < 0 || distance[lane] < nearestDistance)) {
      nearestLane = lane;
      nearestDistance = distance[lane];
    }
  }
  // Chords only: notes far enough after the nearest one belong to a later chord and are left for a
  // later strum.
  if (CountLanes(candidates) > 1) DropLateCandidates(candidates, nearestLane, kChordSpreadTicks + 1);
  const int candidateCount = CountLanes(candidates);

  bool failed = false;
  if (candidateCount == 0) {
    failed = true;
  } else if (candidateCount == 1) {
    // Frets below a single note may be held.
    for (int lane = kLanes - 1; lane >= 0; --lane) {
      if (candidates[lane]) {
        failed = !IsFretActive(lane);
        break;
      }
      if (lanes_[lane].fretHeld) {
        failed = true;
        break;
      }
    }
  } else {
    // A chord needs an exact match: every candidate fret active and no other fret held.
    for (int lane = 0; lane < kLanes; ++lane) {
      if ((lanes_[lane].fretHeld && !candidates[lane]) || (candidates[lane] && !IsFretActive(lane))) failed = true;
    }
  }

  // A sustain still required keeps its fret (and nothing above it) needed.
  if (sustainCount == 1) {
    for (int lane = kLanes - 1; lane >= 0; --lane) {
      if (sustains[lane]) {
        if (!IsFretActive(lane)) failed = true;
        break;
      }
      if (lanes_[lane].fretHeld) {
        failed = true;
        break;
      }
    }
  } else if (sustainCount > 1) {
    for (int lane = 0; lane < kLanes; ++lane) {
      if ((lanes_[lane].fretHeld && !sustains[lane]) || (sustains[lane] && !IsFretActive(lane))) failed = true;
    }
  }

  if (!failed) {
    RegisterHit(candidates, false);
    return;
  }
  // Every candidate and every required sustain is missed together; a strum with no notes at all
  // still reports one empty miss.
  bool missedAny = false;
  for (int lane = 0; lane < kLanes; ++lane) {
    if (candidates[lane]) {
      RegisterMiss(candidates[lane], false);
      missedAny = true;
    }
    if (sustains[lane]) {
      RegisterMiss(sustains[lane], false);
      missedAny = true;
    }
  }
  if (!missedAny) RegisterMiss(nullptr, false);
  // Star Power softens the rock penalty from 4 to 1.
  AddRock(perf_.starPowerActive ? -1.0f : -4.0f);
}

// No miss is ever registered here; every rejection just returns and leaves the note for a later
// strum.
void PlayScreen::JudgeFretChange() {
  if (!chart_) return;
  const float now = Now();
  LaneNotes candidates{};
  std::array<float, kLanes> distance{};
  int nearestLane = -1;
  float nearestDistance = kTapStartDistance;
  for (int lane = 0; lane < kLanes; ++lane) {
    ForJudgedNotes(*chart_, lane, now, [&](song::ChartNote& note) {
      const float d = std::fabs(note.time - now);
      if (d <= kHitWindow && note.isHopo && !note.hit && !note.missed) {
        if (!candidates[lane] || d < distance[lane]) {
          candidates[lane] = &note;
          distance[lane] = d;
        }
      }
    });
    if (candidates[lane] && distance[lane] < nearestDistance) {
      nearestLane = lane;
      nearestDistance = distance[lane];
    }
  }
  if (CountLanes(candidates) >= 2) {
    DropLateCandidates(candidates, nearestLane, kChordSpreadTicks + 1);
    // More than one lane still left after dropping late notes counts as a chord, which this judge
    // does not accept.
    if (CountLanes(candidates) >= 2) return;
  }
  if (CountLanes(candidates) == 0) return;
  for (int lane = kLanes - 1; lane >= 0; --lane) {
    if (candidates[lane]) {
      if (!IsFretActive(lane)) return;
      const song::ChartNote* source = candidates[lane]->hopoSource;
      // The note leading into this one must have been hit and not missed.
      if (!source || !source->hit || source->missed) return;
      break;
    }
    // A held fret above the note blocks the tap.
    if (lanes_[lane].fretHeld) return;
  }
  RegisterHit(candidates, true);
}

void PlayScreen::JudgeSustains(float dt) {
  if (!chart_) return;
  const float now = Now();
  LaneNotes sounding{};
  LaneNotes required{};
  LaneNotes unplayed{};
  int requiredCount = 0;
  for (int lane = 0; lane < kLanes; ++lane) {
    ForJudgedNotes(*chart_, lane, now, [&](song::ChartNote& note) {
      if (!note.IsSustain()) return;
      // The span reaches note.End(), so a sustain in its last kSustainReleaseMargin still sounds
      // but is no longer required.
      const bool inSpan = now >= note.time && now < note.End();
      if (note.hit && !note.missed && inSpan) {
        sounding[lane] = &note;
        if (now < note.End() - kSustainReleaseMargin) {
          required[lane] = &note;
          ++requiredCount;
        }
      } else if (inSpan) {
        // A sustain inside its span that is not a live hit lands here.
        unplayed[lane] = &note;
      }
    });
  }

  bool broken = false;
  if (requiredCount == 1) {
    for (int lane = kLanes - 1; lane >= 0; --lane) {
      if (required[lane]) {
        broken = !IsFretActive(lane);
        break;
      }
      if (lanes_[lane].fretHeld) {
        broken = true;
        break;
      }
    }
  } else if (requiredCount > 1) {
    for (int lane = 0; lane < kLanes; ++lane) {
      if ((lanes_[lane].fretHeld && !required[lane]) || (required[lane] && !IsFretActive(lane))) broken = true;
    }
  }
  for (int lane = 0; lane < kLanes; ++lane) {
    // A sustain of this kind breaks the hold when its fret is not active.
    if (unplayed[lane] && !IsFretActive(lane)) broken = true;
  }

  if (!broken) {
    AccrueSustain(dt, sounding);
    return;
  }
  bool missedAny = false;
  for (int lane = 0; lane < kLanes; ++lane) {
    if (required[lane]) {
      RegisterMiss(required[lane], false);
      missedAny = true;
    }
  }
  // Rock drops only when a required sustain was actually missed.
  if (missedAny) AddRock(perf_.starPowerActive ? -1.0f : -4.0f);
}

void PlayScreen::CheckNote(song::ChartNote& note) {
  // Nothing changes once the song has failed or ended.
  if (!chart_ || chart_->Failed() || chart_->Ended()) return;
  const float now = Now();
  // A note past the hit window without a judgement becomes a passive miss.
  if (now - kHitWindow > note.time && !note.hit && !note.missed) {
    RegisterMiss(&note, true);
    AddRock(perf_.starPowerActive ? -1.0f : -4.0f);
    return;
  }
  if (!note.IsSustain() || now > note.End()) return;
  // Uses fretHeld directly, so the grace timer does not keep a sustain alive.
  if (note.hit && !note.missed && !lanes_[note.lane].fretHeld) {
    // Let go of a sustain: early means missed (no streak or rock change);
    // within its last 0.2 s it keeps its hit.
    if (note.End() - kSustainReleaseMargin > now) {
      note.missed = true;
      if (note.phrase) note.phrase->broken = true;
      chart_->MuteGuitar();
      events_->OnSustainDropped(note);
    }
    return;
  }
  // Reached only by a sustain that is still sounding.
  liveTailSeen_ = true;
}

void PlayScreen::WalkHighway() {
  // Runs before the chart check, so a pass starts even with no chart or an ended song.
  BeginHighwayPass();
  if (!chart_ || chart_->Ended()) return;
  const float now = Now();
  const int difficulty = chart_->Difficulty();
  for (int lane = 0; lane < kLanes; ++lane) {
    auto notes = chart_->Notes(difficulty, lane);
    // Only notes inside the visible highway span get their passive checks.
    for (std::size_t i = chart_->FirstNoteFrom(lane); i < notes.size() && notes[i].time < now + kHighwaySeconds; ++i) {
      CheckNote(notes[i]);
    }
  }
}

} // namespace gameplay
