#pragma once
// Building blocks the song compositions are written with: chords and scales,
// a seeded generator, and an Arranger that lays drum grooves, bass lines,
// rhythm guitar, pads and the lead part bar by bar into a SongScore.

#include "score.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace content::songs {

// xorshift32: the composer's own reproducible generator.
class Dice {
public:
  explicit Dice(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }

private:
  std::uint32_t state_;
};

enum class Quality : std::uint8_t {
  Minor,
  Major,
  Power,
  Sus2,
};

struct Chord {
  int root = 40; // MIDI note of the root in the bass register (E2 = 40)
  Quality quality = Quality::Power;
  int lane = 0; // lowest lane of the lead's power chord on it
};

enum class Groove : std::uint8_t {
  None,
  Sparse,   // kick on one, cymbal swell: intros
  HalfTime, // kick one, snare three
  Rock,     // kick one and three, snare two and four, eighth hats
  Driving,  // four on the floor, open hats
  Metal,    // sixteenth double kick, snare two and four, ride
  Gallop,   // eighth-sixteenth-sixteenth kick
  Punk,     // kick and snare alternating eighths
};

enum class BassStyle : std::uint8_t {
  None,
  Whole,
  Roots8,   // eighth-note roots
  Octaves,  // root and octave eighths
  Walk,     // quarter notes walking through chord tones
  Sixteens, // sixteenth roots with the kick
};

enum class RhythmStyle : std::uint8_t {
  None,
  Chug8,     // palm-muted eighths, accents open
  Strum,     // open chords on the beat pattern
  Sustained, // one chord per bar
};

class Arranger {
public:
  Arranger(SongScore& score, std::uint32_t seed);

  static constexpr int kBeat = kTicksPerBeat;
  static constexpr int kStep = kTicksPerBeat / 4; // a sixteenth
  int BarTicks() const { return kBeat * score_.beatsPerMeasure; }
  int Now() const { return now_; }
  Dice& Rng() { return dice_; }
  SongScore& Score() { return score_; }

  // Opens a section at the current position; the parts below write into it
  // from `Now()`; EndSection advances past `bars`.
  void BeginSection(const char* name, int bars);
  void EndSection();
  int SectionBars() const { return sectionBars_; }
  int BarStart(int bar) const { return now_ + bar * BarTicks(); }

  // Backing parts over the open section, one chord per bar (a chord list
  // shorter than the section repeats).
  void Drums(Groove groove, float velocity = 1.0f, bool fillAtEnd = true, bool crashAtStart = true);
  void Bass(BassStyle style, const std::vector<Chord>& chords, float velocity = 1.0f);
  void Rhythm(RhythmStyle style, const std::vector<Chord>& chords, float velocity = 1.0f);
  void Pad(const std::vector<Chord>& chords, float velocity = 1.0f);
  void Hit(int tick, Drum drum, float velocity) { score_.drums.push_back({tick, drum, velocity}); }

  // Lead part.
  void Lead(int tick, int lengthTicks, std::uint8_t lanes, std::vector<int> pitches, bool bend = false);
  // A power chord on `chord` (lanes chord.lane and the next, pitches root,
  // fifth and octave an octave above the bass).
  void LeadPowerChord(int tick, int lengthTicks, const Chord& chord, bool bend = false);
  // Power chords on the steps (sixteenths) of `pattern` in every bar; the
  // last entry of the section is held as a sustain when `holdLast`.
  void LeadChordPattern(const std::vector<Chord>& chords, std::initializer_list<int> pattern, bool holdLast);
  // A melody over the section from a scale (MIDI notes, ascending), phrases
  // of two bars ending on a held note; `density` 0 (quarters) to 3 (runs of
  // sixteenths that the player hammers on).
  void LeadMelody(const std::vector<Chord>& chords, const std::vector<int>& scale, int density, bool bendEnds);
  // A Star Power phrase over the lead notes of bars [fromBar, toBar) of the section.
  void PhraseOverBars(int fromBar, int toBar);

private:
  void Fill(int barStart, float velocity);
  SongScore& score_;
  Dice dice_;
  int now_ = 0;
  int sectionBars_ = 0;
};

// Lanes of a melody: distinct pitches by rank, spread over the five lanes.
std::vector<int> LanesForPitches(const std::vector<int>& pitches, int shift);

// Sorts the lead, sets how long each note rings and marks hammer-ons.
void FinishLead(SongScore& score);

} // namespace content::songs
