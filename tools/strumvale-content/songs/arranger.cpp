/*
 * Builds a SongScore from compositional calls. An Arranger keeps a running tick position (now_)
 * and the bar count of the open section. Each part method appends drum, bass, rhythm, pad or lead
 * events for every bar of that section, drawing its variation from the seeded Dice. Parts read
 * now_ and sectionBars_, and only EndSection moves now_, so parts must be written between
 * BeginSection and EndSection. Lead notes are appended in call order; FinishLead later sorts them,
 * trims their lengths and marks hammer-ons. TempoMap separately converts ticks to seconds and
 * tempo.
 */
#include "arranger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace content::songs {

// Walks the tempo changes in order, adding each segment's duration at the tempo in force before
// it, then adds the rest up to `tick`. It stops at the first later change, so changes_ must be
// ascending by tick. Ticks before the first change are timed at that change's tempo, or at 120 bpm
// with no changes; at 120 bpm, kTicksPerBeat ticks give 60 / 120 = 0.5 s.
double TempoMap::Seconds(std::int64_t tick) const {
  double seconds = 0.0;
  std::int64_t at = 0;
  double bpm = changes_.empty() ? 120.0 : changes_.front().bpm;
  for (const TempoChange& change : changes_) {
    if (change.tick > tick) break;
    seconds += static_cast<double>(change.tick - at) * 60.0 / (bpm * kTicksPerBeat);
    at = change.tick;
    bpm = change.bpm;
  }
  return seconds + static_cast<double>(tick - at) * 60.0 / (bpm * kTicksPerBeat);
}

// Same walk as Seconds, returning the tempo of the last change at or before `tick`. Before the
// first change it returns the first change's tempo, and 120 when there are no changes.
double TempoMap::BpmAt(std::int64_t tick) const {
  double bpm = changes_.empty() ? 120.0 : changes_.front().bpm;
  for (const TempoChange& change : changes_) {
    if (change.tick > tick) break;
    bpm = change.bpm;
  }
  return bpm;
}

// Counts the set bits among the low five bits of `lanes`; higher bits are ignored.
int GuitarNote::LaneCount() const {
  int count = 0;
  for (int lane = 0; lane < 5; ++lane) count += (lanes >> lane) & 1;
  return count;
}

// Returns the lowest set lane, or 0 when no lane bit is set, so an empty note reads as lane 0.
int GuitarNote::LowestLane() const {
  for (int lane = 0; lane < 5; ++lane) {
    if ((lanes >> lane) & 1) return lane;
  }
  return 0;
}

// Expects `lead` sorted by tick, which FinishLead does before calling. A single-lane note becomes
// a hammer-on only when the previous note is also single-lane on different lanes and the gap is
// above kChordTicks and at most kHammerTicks. The first note and chords never qualify.
void MarkHammerOns(std::vector<GuitarNote>& lead) {
  for (std::size_t i = 0; i < lead.size(); ++i) {
    GuitarNote& note = lead[i];
    // Cleared first so that a second run leaves no stale flags.
    note.hammerOn = false;
    if (i == 0 || note.LaneCount() != 1) continue;
    const GuitarNote& previous = lead[i - 1];
    const int gap = note.tick - previous.tick;
    if (gap > kChordTicks && gap <= kHammerTicks && previous.LaneCount() == 1 && previous.lanes != note.lanes) {
      note.hammerOn = true;
    }
  }
}

// Ranks each pitch among the distinct pitches, so repeated pitches share a lane, and returns lanes
// in input order. With up to five distinct pitches, ranks are offset by `shift` clamped to
// 0..5-count: 3 distinct with shift 4 gives offset 2 and lanes 2, 3, 4. With more, ranks are
// scaled onto 0..4: 9 distinct, rank 3 gives lround(1.5) = 2, so lanes are shared.
std::vector<int> LanesForPitches(const std::vector<int>& pitches, int shift) {
  std::vector<int> distinct = pitches;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  const int count = static_cast<int>(distinct.size());
  std::vector<int> lanes;
  lanes.reserve(pitches.size());
  for (int pitch : pitches) {
    const int rank = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), pitch) - distinct.begin());
    int lane;
    if (count <= 5) {
      const int offset = std::clamp(shift, 0, 5 - count);
      lane = rank + offset;
    } else {
      lane = static_cast<int>(std::lround(rank * 4.0 / (count - 1)));
    }
    lanes.push_back(std::clamp(lane, 0, 4));
  }
  return lanes;
}

void FinishLead(SongScore& score) {
  auto& lead = score.lead;
  // A stable sort keeps call order among notes on the same tick.
  std::stable_sort(lead.begin(), lead.end(), [](const GuitarNote& a, const GuitarNote& b) { return a.tick < b.tick; });
  for (std::size_t i = 0; i < lead.size(); ++i) {
    GuitarNote& note = lead[i];
    // The last note is measured against the song end plus four beats.
    const int next = i + 1 < lead.size() ? lead[i + 1].tick : score.endTick + 4 * kTicksPerBeat;
    const int gap = next - note.tick;
    // A sustain reaching within 30 ticks of the next note is cut to end a sixteenth before it, and
    // never goes below 0.
    if (note.lengthTicks >= gap - 30) note.lengthTicks = std::max(0, gap - kTicksPerBeat / 4);
    // Sustains shorter than kSustainTicks become taps, and a tap cannot bend.
    if (note.lengthTicks < kSustainTicks) {
      note.lengthTicks = 0;
      note.bend = false;
    }
    // A sustain rings a thirty-second past its end, and a tap rings two beats. Either is capped 12
    // ticks before the next note and kept at least 1. Example: a tap followed one beat later rings
    // kTicksPerBeat - 12.
    const int ring = note.lengthTicks > 0 ? note.lengthTicks + kTicksPerBeat / 8 : 2 * kTicksPerBeat;
    note.ringTicks = std::max(1, std::min(ring, gap - 12));
  }
  MarkHammerOns(lead);
}

// Holds a reference, so the score must outlive the Arranger. Each Below or Chance call advances
// dice_, so adding or reordering draws changes all later output for the same seed.
Arranger::Arranger(SongScore& score, std::uint32_t seed) : score_(score), dice_(seed) {}

// Records the section's span using the current bar length. It does not move now_; EndSection does.
void Arranger::BeginSection(const char* name, int bars) {
  sectionBars_ = bars;
  score_.sections.push_back({name, now_, now_ + bars * BarTicks()});
}

// Advances by the bar count of the last BeginSection, so each BeginSection needs exactly one
// EndSection.
void Arranger::EndSection() { now_ += sectionBars_ * BarTicks(); }

namespace {

// Bars wrap around the chord list (bar 5 of 4 chords uses chord 1). An empty list yields a default
// Chord.
const Chord& ChordOfBar(const std::vector<Chord>& chords, int bar) {
  static const Chord kDefault;
  return chords.empty() ? kDefault : chords[static_cast<std::size_t>(bar) % chords.size()];
}

// Semitone intervals above the root. Power gets root, fifth and octave; the 12 marks the octave,
// which callers treat specially.
std::vector<int> ChordTones(const Chord& chord) {
  switch (chord.quality) {
    case Quality::Minor:
      return {0, 3, 7};
    case Quality::Major:
      return {0, 4, 7};
    case Quality::Sus2:
      return {0, 2, 7};
    case Quality::Power:
      break;
  }
  return {0, 7, 12};
}

bool IsChordTone(int pitch, const Chord& chord) {
  for (int interval : ChordTones(chord)) {
    // Compares pitch classes. The extra +12 keeps negative differences in range: pitch 59 over
    // root 40 with interval 7 gives 12, class 0, a match; pitch 43 with interval 7 gives -4, class
    // 8, no match.
    if (((pitch - chord.root - interval) % 12 + 12) % 12 == 0) return true;
  }
  return false;
}

} // namespace

void Arranger::Fill(int barStart, float velocity) {
  // Replace the last two beats with a snare and tom run.
  const int from = barStart + 2 * kBeat;
  const int to = barStart + BarTicks();
  auto& drums = score_.drums;
  // Removes the non-kick hits already laid over the last two beats, so Fill must run after the
  // bar's groove.
  drums.erase(
      std::remove_if(drums.begin(), drums.end(),
                     [&](const DrumHit& hit) { return hit.tick >= from && hit.tick < to && hit.drum != Drum::Kick; }),
      drums.end());
  const Drum run[8] = {Drum::Snare,   Drum::Snare,  Drum::TomHigh, Drum::TomHigh,
                       Drum::TomHigh, Drum::TomLow, Drum::TomLow,  Drum::Snare};
  // Variant 0 plays the whole run, variant 1 drops steps 1 and 3, and variant 2 turns steps 6 and
  // 7 into louder snares.
  const int variant = dice_.Below(3);
  for (int step = 0; step < 8; ++step) {
    if (variant == 1 && step % 2 == 1 && step < 4) continue;
    if (variant == 2 && step >= 6) {
      Hit(from + step * kStep, Drum::Snare, velocity * (0.7f + 0.05f * step));
      continue;
    }
    Hit(from + step * kStep, run[step], velocity * (0.75f + 0.03f * step));
  }
}

void Arranger::Drums(Groove groove, float velocity, bool fillAtEnd, bool crashAtStart) {
  if (groove == Groove::None) return;
  // Each bar is laid out as 16 sixteenth steps from its start.
  for (int bar = 0; bar < sectionBars_; ++bar) {
    const int start = BarStart(bar);
    auto at = [&](int step) { return start + step * kStep; };
    auto hit = [&](int step, Drum drum, float v) { Hit(at(step), drum, velocity * v); };
    switch (groove) {
      case Groove::Sparse:
        hit(0, Drum::Kick, 0.9f);
        if (bar % 2 == 1) hit(10, Drum::Kick, 0.6f);
        for (int step = 0; step < 16; step += 4) hit(step, Drum::Ride, step == 0 ? 0.7f : 0.45f);
        break;
      case Groove::HalfTime:
        hit(0, Drum::Kick, 1.0f);
        hit(6, Drum::Kick, 0.7f);
        // This draw happens every HalfTime bar whether or not the kick lands.
        if (dice_.Chance(40)) hit(10, Drum::Kick, 0.65f);
        hit(8, Drum::Snare, 1.0f);
        for (int step = 0; step < 16; step += 2) hit(step, Drum::ClosedHat, step % 4 == 0 ? 0.8f : 0.5f);
        break;
      case Groove::Rock:
        hit(0, Drum::Kick, 1.0f);
        hit(8, Drum::Kick, 0.95f);
        if (bar % 2 == 1) hit(10, Drum::Kick, 0.75f);
        if (dice_.Chance(30)) hit(14, Drum::Kick, 0.6f);
        hit(4, Drum::Snare, 1.0f);
        hit(12, Drum::Snare, 1.0f);
        for (int step = 0; step < 16; step += 2) hit(step, Drum::ClosedHat, step % 4 == 0 ? 0.85f : 0.55f);
        break;
      case Groove::Driving:
        for (int step = 0; step < 16; step += 4) hit(step, Drum::Kick, 1.0f);
        hit(4, Drum::Snare, 1.0f);
        hit(12, Drum::Snare, 1.0f);
        for (int step = 2; step < 16; step += 4) hit(step, Drum::OpenHat, 0.6f);
        for (int step = 0; step < 16; step += 4) hit(step, Drum::ClosedHat, 0.5f);
        break;
      case Groove::Metal:
        for (int step = 0; step < 16; ++step) hit(step, Drum::Kick, step % 2 == 0 ? 0.95f : 0.75f);
        hit(4, Drum::Snare, 1.0f);
        hit(12, Drum::Snare, 1.0f);
        for (int step = 0; step < 16; step += 4) hit(step, Drum::Ride, 0.7f);
        if (bar % 2 == 1) hit(0, Drum::Crash, 0.6f);
        break;
      case Groove::Gallop:
        for (int beat = 0; beat < 4; ++beat) {
          hit(beat * 4, Drum::Kick, 1.0f);
          hit(beat * 4 + 2, Drum::Kick, 0.8f);
          hit(beat * 4 + 3, Drum::Kick, 0.8f);
        }
        hit(4, Drum::Snare, 1.0f);
        hit(12, Drum::Snare, 1.0f);
        for (int step = 0; step < 16; step += 2) hit(step, Drum::ClosedHat, step % 4 == 0 ? 0.8f : 0.5f);
        break;
      case Groove::Punk:
        for (int step = 0; step < 16; step += 4) {
          hit(step, Drum::Kick, 1.0f);
          hit(step + 2, Drum::Snare, step == 4 || step == 12 ? 1.0f : 0.8f);
        }
        for (int step = 0; step < 16; step += 2) hit(step, Drum::ClosedHat, 0.6f);
        break;
      case Groove::None:
        break;
    }
  }
  // The section opener goes at now_, the first bar's downbeat, on top of the groove. Sparse gets a
  // softer crash and no extra kick.
  if (crashAtStart && groove != Groove::Sparse) {
    Hit(now_, Drum::Crash, velocity);
    Hit(now_, Drum::Kick, velocity);
  }
  if (crashAtStart && groove == Groove::Sparse) Hit(now_, Drum::Crash, 0.6f * velocity);
  // The fill goes last so that it can clear the final bar's groove hits.
  if (fillAtEnd && sectionBars_ > 0) Fill(BarStart(sectionBars_ - 1), velocity);
}

void Arranger::Bass(BassStyle style, const std::vector<Chord>& chords, float velocity) {
  if (style == BassStyle::None) return;
  for (int bar = 0; bar < sectionBars_; ++bar) {
    const Chord& chord = ChordOfBar(chords, bar);
    const Chord& next = ChordOfBar(chords, bar + 1);
    // The bass plays an octave below the chord root.
    const int root = chord.root - 12;
    const int start = BarStart(bar);
    auto note = [&](int step, int steps, int pitch, float v) {
      // Each note is 20 ticks shorter than its slot to leave a gap before the next.
      score_.bass.push_back({start + step * kStep, steps * kStep - 20, pitch, velocity * v});
    };
    switch (style) {
      case BassStyle::Whole:
        note(0, 16, root, 1.0f);
        break;
      case BassStyle::Roots8:
        for (int step = 0; step < 16; step += 2) {
          int pitch = root;
          // The last eighth may approach the next root by a semitone from the side it comes from.
          // From root 40 to 45: 45 - 12 - 1 = 32, just under 33. The dice are only rolled when the
          // roots differ.
          if (step == 14 && next.root != chord.root && dice_.Chance(50))
            pitch = next.root - 12 + (next.root > chord.root ? -1 : 1);
          note(step, 2, pitch, step % 4 == 0 ? 1.0f : 0.8f);
        }
        break;
      case BassStyle::Octaves:
        for (int step = 0; step < 16; step += 2) note(step, 2, step % 4 == 2 ? root + 12 : root, 0.9f);
        break;
      case BassStyle::Walk: {
        const std::vector<int> tones = ChordTones(chord);
        note(0, 4, root, 1.0f);
        note(4, 4, root + tones[1], 0.85f);
        // For triads this is the fifth. For Power, tones[2] is 12, so 12 % 12 + 12 gives the
        // octave.
        note(8, 4, root + tones[2] % 12 + (tones[2] == 12 ? 12 : 0), 0.9f);
        const int target = next.root - 12;
        // Approaches the next root by a whole tone: from below when it is higher, otherwise from
        // above, including when it is the same root.
        note(12, 4, target + (target > root ? -2 : 2), 0.8f);
        break;
      }
      case BassStyle::Sixteens:
        for (int step = 0; step < 16; ++step) note(step, 1, root, step % 4 == 0 ? 1.0f : 0.75f);
        break;
      case BassStyle::None:
        break;
    }
  }
}

void Arranger::Rhythm(RhythmStyle style, const std::vector<Chord>& chords, float velocity) {
  if (style == RhythmStyle::None) return;
  for (int bar = 0; bar < sectionBars_; ++bar) {
    const Chord& chord = ChordOfBar(chords, bar);
    // Every style uses root, fifth and octave of chord.root, whatever the chord's quality.
    const std::vector<int> pitches = {chord.root, chord.root + 7, chord.root + 12};
    const int start = BarStart(bar);
    auto strike = [&](int step, int steps, float v, bool muted) {
      score_.rhythm.push_back({start + step * kStep, steps * kStep - 10, pitches, velocity * v, muted});
    };
    switch (style) {
      case RhythmStyle::Chug8:
        for (int step = 0; step < 16; step += 2) {
          // Accents on steps 0, 6 and 12 last two sixteenths and ring open; the other eighths are
          // one muted sixteenth.
          const bool accent = step == 0 || step == 6 || step == 12;
          strike(step, accent ? 2 : 1, accent ? 1.0f : 0.8f, !accent);
        }
        break;
      case RhythmStyle::Strum:
        strike(0, 6, 1.0f, false);
        strike(6, 2, 0.8f, false);
        strike(8, 6, 0.95f, false);
        strike(14, 2, 0.75f, false);
        break;
      case RhythmStyle::Sustained:
        strike(0, 16, 0.9f, false);
        break;
      case RhythmStyle::None:
        break;
    }
  }
}

void Arranger::Pad(const std::vector<Chord>& chords, float velocity) {
  for (int bar = 0; bar < sectionBars_; ++bar) {
    const Chord& chord = ChordOfBar(chords, bar);
    std::vector<int> pitches;
    // Chord tones sit two octaves above the root, with base (one octave up) appended as the lowest
    // note. Minor on 40 gives 64, 67, 71, 52; Power gives 64, 71, 64, 52, because the octave folds
    // onto the root.
    const int base = chord.root + 12;
    for (int interval : ChordTones(chord)) pitches.push_back(base + 12 + (interval == 12 ? 0 : interval));
    pitches.push_back(base);
    score_.pads.push_back({BarStart(bar), BarTicks() - 20, pitches, velocity, false});
  }
}

// Appends unsorted; FinishLead orders and trims the lead afterwards.
void Arranger::Lead(int tick, int lengthTicks, std::uint8_t lanes, std::vector<int> pitches, bool bend) {
  GuitarNote note;
  note.tick = tick;
  note.lengthTicks = lengthTicks;
  note.lanes = lanes;
  note.pitches = std::move(pitches);
  note.bend = bend;
  score_.lead.push_back(std::move(note));
}

void Arranger::LeadPowerChord(int tick, int lengthTicks, const Chord& chord, bool bend) {
  // The lane is clamped to 0..3 so the two bits of 3u << lane stay within five lanes: lane 3 gives
  // lanes 3 and 4.
  const int lane = std::clamp(chord.lane, 0, 3);
  const int root = chord.root < 40 ? chord.root + 12 : chord.root;
  Lead(tick, lengthTicks, static_cast<std::uint8_t>(3u << lane), {root, root + 7, root + 12}, bend);
}

void Arranger::LeadChordPattern(const std::vector<Chord>& chords, std::initializer_list<int> pattern, bool holdLast) {
  const std::vector<int> steps(pattern);
  for (int bar = 0; bar < sectionBars_; ++bar) {
    const Chord& chord = ChordOfBar(chords, bar);
    const bool lastBar = bar == sectionBars_ - 1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const int step = steps[i];
      // Each entry's slot runs to the next entry, and the last wraps to the first entry of the
      // next bar. Pattern {0, 6, 8} gives gaps of 6, 2 and 8 sixteenths.
      const int nextStep = i + 1 < steps.size() ? steps[i + 1] : 16 + steps.front();
      const int gap = (nextStep - step) * kStep;
      const int tick = BarStart(bar) + step * kStep;
      // With holdLast, the last bar's first entry becomes a bent sustain almost a bar long, and
      // the bar's other entries are skipped.
      if (lastBar && holdLast && i == 0) {
        LeadPowerChord(tick, BarTicks() - 2 * kStep, chord, true);
        break;
      }
      // Only slots of two beats or more sustain, ending two sixteenths early. Bends need at least
      // three beats of sustain, so a slot of 14 or more sixteenths.
      const int length = gap >= 2 * kBeat ? gap - 2 * kStep : 0;
      LeadPowerChord(tick, length, chord, length >= 3 * kBeat);
    }
  }
}

namespace {

// A note's start step and length, in sixteenths within a bar.
struct NoteSlot {
  int step;
  int steps;
};

// Bar rhythms by density, in sixteenths. The last of each list ends a phrase.
const std::vector<std::vector<NoteSlot>>& BarRhythms(int density) {
  static const std::vector<std::vector<NoteSlot>> kQuarter = {
      {{0, 4}, {4, 4}, {8, 8}},
      {{0, 6}, {6, 2}, {8, 4}, {12, 4}},
      {{0, 4}, {4, 2}, {6, 6}, {12, 4}},
      {{2, 2}, {4, 4}, {8, 4}, {12, 4}},
  };
  static const std::vector<std::vector<NoteSlot>> kEighth = {
      {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 4}},
      {{0, 3}, {3, 3}, {6, 2}, {8, 4}, {12, 2}, {14, 2}},
      {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 6}},
      {{0, 2}, {2, 4}, {6, 2}, {8, 2}, {10, 2}, {12, 4}},
  };
  static const std::vector<std::vector<NoteSlot>> kSixteenth = {
      {{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {8, 1}, {9, 1}, {10, 2}, {12, 4}},
      {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {8, 2}, {10, 1}, {11, 1}, {12, 4}},
      {{0, 4}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {10, 2}, {12, 2}, {14, 2}},
      {{0, 2}, {2, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 4}},
  };
  static const std::vector<std::vector<NoteSlot>> kRuns = {
      {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {10, 1}, {11, 1}, {12, 2}, {14, 2}},
      {{0, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 4}},
      {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 2}, {14, 2}},
  };
  // Any density above 2, or below 0, selects the runs.
  switch (density) {
    case 0:
      return kQuarter;
    case 1:
      return kEighth;
    case 2:
      return kSixteenth;
    default:
      return kRuns;
  }
}

// Every ending closes on a note of at least 10 sixteenths, so LeadMelody always treats it as held.
const std::vector<std::vector<NoteSlot>>& EndRhythms(int density) {
  static const std::vector<std::vector<NoteSlot>> kSlow = {
      {{0, 4}, {4, 12}},
      {{0, 2}, {2, 2}, {4, 12}},
      {{0, 16}},
  };
  static const std::vector<std::vector<NoteSlot>> kFast = {
      {{0, 2}, {2, 2}, {4, 2}, {6, 10}},
      {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 12}},
      {{0, 2}, {2, 1}, {3, 1}, {4, 12}},
  };
  return density >= 2 ? kFast : kSlow;
}

// Ties keep the lower index because the comparison is strict; an empty scale returns 0.
int NearestIndex(const std::vector<int>& scale, int pitch) {
  int best = 0;
  for (int i = 0; i < static_cast<int>(scale.size()); ++i) {
    if (std::abs(scale[i] - pitch) < std::abs(scale[best] - pitch)) best = i;
  }
  return best;
}

} // namespace

void Arranger::LeadMelody(const std::vector<Chord>& chords, const std::vector<int>& scale, int density, bool bendEnds) {
  // The scale must not be empty, since it is indexed below.
  const int top = static_cast<int>(scale.size()) - 1;
  int index = top / 2;
  int direction = 1;
  for (int bar = 0; bar < sectionBars_; bar += 2) {
    struct Pending {
      int tick;
      int steps;
      int pitch;
    };
    std::vector<Pending> phrase;
    for (int half = 0; half < 2 && bar + half < sectionBars_; ++half) {
      const Chord& chord = ChordOfBar(chords, bar + half);
      // The second bar of each pair, or a lone final bar, takes an ending rhythm.
      const bool ending = half == 1 || bar + half == sectionBars_ - 1;
      const auto& choices = ending ? EndRhythms(density) : BarRhythms(density);
      const std::vector<NoteSlot>& rhythm =
          choices[static_cast<std::size_t>(dice_.Below(static_cast<int>(choices.size())))];
      for (std::size_t i = 0; i < rhythm.size(); ++i) {
        const NoteSlot& r = rhythm[i];
        // A one-sixteenth note, or the note after one, counts as part of a run.
        const bool run = r.steps == 1 || (i > 0 && rhythm[i - 1].steps == 1);
        if (run) {
          // Runs move stepwise so that every note changes lane.
          index += direction;
        } else {
          // Leaps of -2..2 scale steps, where 0 becomes a step in the current direction; a quarter
          // of the leaps also reverse the direction.
          const int leap = dice_.Below(5) - 2;
          index += leap == 0 ? direction : leap;
          if (dice_.Chance(25)) direction = -direction;
        }
        // Turns the walk around near either end before clamping, so it does not stick at the
        // edges.
        if (index <= 1) direction = 1;
        if (index >= top - 1) direction = -1;
        index = std::clamp(index, 0, top);
        // Steps 0 and 8 are beats one and three. Nearby degrees are tried in the order +1, -1, +2,
        // -2.
        if (r.step % 8 == 0 && !run && !IsChordTone(scale[index], chord)) {
          // Lean strong beats onto a chord tone nearby.
          for (int d : {1, -1, 2, -2}) {
            const int candidate = std::clamp(index + d, 0, top);
            if (IsChordTone(scale[candidate], chord)) {
              index = candidate;
              break;
            }
          }
        }
        phrase.push_back({BarStart(bar + half) + r.step * kStep, r.steps, scale[index]});
      }
    }
    std::vector<int> pitches;
    for (const Pending& p : phrase) pitches.push_back(p.pitch);
    // Lanes are assigned over the whole phrase at once, so higher pitches in the phrase sit on
    // higher lanes.
    const std::vector<int> lanes = LanesForPitches(pitches, dice_.Below(3));
    for (std::size_t i = 0; i < phrase.size(); ++i) {
      const Pending& p = phrase[i];
      // Notes of a quarter or longer sustain one sixteenth short of their slot; shorter notes are
      // taps.
      const int length = p.steps >= 4 ? p.steps * kStep - kStep : 0;
      const bool held = p.steps >= 8;
      Lead(p.tick, length, static_cast<std::uint8_t>(1u << lanes[i]), {p.pitch}, held && bendEnds);
    }
    // Each new phrase restarts within two semitones of the scale's middle pitch, snapped to the
    // nearest scale degree.
    index = NearestIndex(scale, scale[static_cast<std::size_t>(top / 2)] + dice_.Below(5) - 2);
  }
}

void Arranger::PhraseOverBars(int fromBar, int toBar) {
  // The end is one tick before toBar starts, relative to now_, so this must be called before
  // EndSection.
  score_.phrases.push_back({BarStart(fromBar), BarStart(toBar) - 1});
}

} // namespace content::songs
