#pragma once
// The demo songs as the composer writes them: a tempo map, the lead-guitar
// part (the Expert chart, note for note, with the pitches the guitar plays)
// and the backing parts (drums, bass, rhythm guitar, pads). Times are ticks
// of the chart grid; the tempo map turns them into seconds for the synth.

#include <cstdint>
#include <string>
#include <vector>

namespace content::songs {

inline constexpr int kTicksPerBeat = 480;
inline constexpr int kSampleRate = 44100;
// The chart loader's rules the composer writes for: a note this many ticks
// or longer is a sustain; a single note that follows a single note in another
// lane by more than kChordTicks and at most kHammerTicks is a hammer-on.
inline constexpr int kSustainTicks = 162;
inline constexpr int kChordTicks = 30;
inline constexpr int kHammerTicks = 140;

struct TempoChange {
  int tick = 0;
  double bpm = 120.0;
};

class TempoMap {
public:
  void Add(int tick, double bpm) { changes_.push_back({tick, bpm}); }
  double Seconds(std::int64_t tick) const;
  double BpmAt(std::int64_t tick) const;
  const std::vector<TempoChange>& Changes() const { return changes_; }

private:
  std::vector<TempoChange> changes_; // ascending by tick, the first at tick 0
};

// One note (or chord) of the lead guitar.
struct GuitarNote {
  int tick = 0;
  int lengthTicks = 0;      // charted length: 0 for a plain note, >= kSustainTicks for a sustain
  int ringTicks = 0;        // how long the string sounds (at least lengthTicks)
  std::uint8_t lanes = 0;   // bit mask of the chart lanes 0..4
  std::vector<int> pitches; // MIDI note numbers played together
  bool hammerOn = false;    // the loader marks it: played legato, without a pick attack
  bool bend = false;        // a held note the player is invited to whammy: bent in the stem too

  int LaneCount() const;
  int LowestLane() const;
};

struct Phrase {
  int startTick = 0;
  int endTick = 0; // inclusive: notes up to this tick belong to it
};

enum class Drum : std::uint8_t {
  Kick,
  Snare,
  ClosedHat,
  OpenHat,
  Ride,
  Crash,
  TomHigh,
  TomLow,
  Count
};

struct DrumHit {
  int tick = 0;
  Drum drum = Drum::Kick;
  float velocity = 1.0f;
};

struct BassNote {
  int tick = 0;
  int lengthTicks = 0;
  int pitch = 0;
  float velocity = 1.0f;
};

// A chord held by the pad or struck by the rhythm guitar.
struct ChordNote {
  int tick = 0;
  int lengthTicks = 0;
  std::vector<int> pitches;
  float velocity = 1.0f;
  bool muted = false; // rhythm guitar: palm-muted chug
};

struct Section {
  std::string name;
  int startTick = 0;
  int endTick = 0;
};

struct SongScore {
  std::string title;
  std::string artist;
  std::string folder; // under SONGS/
  int beatsPerMeasure = 4;
  TempoMap tempo;
  int endTick = 0;          // where the music stops
  double tailSeconds = 3.0; // ring-out after endTick
  std::vector<Section> sections;
  std::vector<GuitarNote> lead;
  std::vector<Phrase> phrases;
  std::vector<DrumHit> drums;
  std::vector<BassNote> bass;
  std::vector<ChordNote> rhythm;
  std::vector<ChordNote> pads;
  // Sound of the lead guitar.
  float drive = 6.0f;          // pre-gain into the clipper
  float brightness = 0.6f;     // pick attack brightness 0..1
  float sustainSeconds = 2.5f; // decay time of a held string
  // Level of the lead stem against the backing in the mix.
  float leadGain = 1.0f;

  double LengthSeconds() const { return tempo.Seconds(endTick) + tailSeconds; }
};

// The three songs of the set list, composed from fixed seeds.
std::vector<SongScore> ComposeDemoSongs();
// A short loop in the same style for the menus (its length is whole bars;
// the tail of the last bar wraps onto the start when rendered as a loop).
SongScore ComposeMenuLoop();
// The sting heard when a song starts, and the song-intro jingle.
SongScore ComposeStartSting();
SongScore ComposeIntroJingle();

// Marks hammer-ons by the loader's rule, so the guitar plays legato exactly
// where the chart lets the player tap. `lead` must be sorted by tick.
void MarkHammerOns(std::vector<GuitarNote>& lead);

} // namespace content::songs
