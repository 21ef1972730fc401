// The demo songs. Each is written section by section with the Arranger; the
// seeds fix every choice the arranger rolls, so the songs never change
// between builds.

#include "arranger.h"

namespace content::songs {
namespace {

// Ticks per beat and per step, taken from the Arranger so every offset in this file matches its
// grid.
constexpr int kBeat = Arranger::kBeat;
constexpr int kStep = Arranger::kStep;

// Each helper builds a Chord from a root pitch, a quality and the lane it is charted on.
Chord Power(int root, int lane) { return {root, Quality::Power, lane}; }
Chord Minor(int root, int lane) { return {root, Quality::Minor, lane}; }
Chord Major(int root, int lane) { return {root, Quality::Major, lane}; }

// The ending: one held chord on all hands, a crash, then the ring-out.
void Ending(Arranger& a, const Chord& chord, int leadLanes) {
  a.BeginSection("ending", 1);
  // Roots below 40 are lifted an octave, while 40 and above stay put. The lead then holds root,
  // fifth and octave (+7 and +12 semitones) for three beats.
  const int root = chord.root < 40 ? chord.root + 12 : chord.root;
  a.Lead(a.Now(), 3 * kBeat, static_cast<std::uint8_t>(leadLanes), {root, root + 7, root + 12}, true);
  // Crash and kick land on the same tick as the held chord.
  a.Hit(a.Now(), Drum::Crash, 1.0f);
  a.Hit(a.Now(), Drum::Kick, 1.0f);
  a.Hit(a.Now(), Drum::Crash, 0.8f);
  a.Bass(BassStyle::Whole, {chord});
  a.Rhythm(RhythmStyle::Sustained, {chord});
  a.EndSection();
  // endTick is set after EndSection, so the song ends after the one-bar ending section rather than
  // where the held chord starts.
  a.Score().endTick = a.Now();
}

// ---------------------------------------------------------------------
// "Lanterns Over Harrowgate": a slow, heavy blues-rock ballad in E minor at
// 95 bpm. Whole-bar chords to bend in the intro, an eighth-note vocal-like
// lead in the verses, big chords in the choruses, a two-part solo.
SongScore Lanterns() {
  SongScore song;
  song.title = "Lanterns Over Harrowgate";
  song.artist = "The Velvet Hollows";
  song.folder = "lanterns";
  song.tempo.Add(0, 95.0);
  song.drive = 8.0f;
  song.brightness = 0.5f;
  song.sustainSeconds = 3.5f;
  song.tailSeconds = 3.5;
  Arranger a(song, 0x1a7e4u);

  // Each chord gives a root pitch in semitones and the chart lane its lead parts use.
  const Chord em = Minor(40, 0), c = Major(48, 2), g = Major(43, 1), d = Major(50, 3), am = Minor(45, 1),
              b = Major(47, 2);
  const std::vector<Chord> verse = {em, c, g, d};
  const std::vector<Chord> chorus = {c, g, d, em, am, c, d, b};
  const std::vector<Chord> solo = {am, c, em, d, am, c, b, b};
  // Melody pitches, counted in the same semitone numbers as the chord roots.
  const std::vector<int> scale = {55, 57, 59, 62, 64, 67, 69, 71, 74, 76, 79};

  a.BeginSection("intro", 4);
  a.Drums(Groove::Sparse, 0.8f, false);
  a.Bass(BassStyle::Whole, verse);
  a.Pad(verse, 0.9f);
  a.LeadChordPattern(verse, {0}, true);
  a.PhraseOverBars(0, 2);
  a.EndSection();

  // Two verse-chorus rounds. Only round 1 marks a verse phrase, and the chorus phrase moves from
  // bars 0-4 to bars 4-8 so the two choruses differ.
  for (int round = 0; round < 2; ++round) {
    a.BeginSection("verse", 8);
    a.Drums(Groove::HalfTime, 0.9f);
    a.Bass(BassStyle::Roots8, verse, 0.9f);
    a.Rhythm(RhythmStyle::Chug8, verse, 0.55f);
    a.Pad(verse, 0.45f);
    a.LeadMelody(verse, scale, 1, true);
    if (round == 1) a.PhraseOverBars(4, 6);
    a.EndSection();

    a.BeginSection("chorus", 8);
    a.Drums(Groove::Rock);
    a.Bass(BassStyle::Roots8, chorus);
    a.Rhythm(RhythmStyle::Strum, chorus, 0.8f);
    a.Pad(chorus, 0.7f);
    a.LeadChordPattern(chorus, {0, 6, 8}, true);
    a.PhraseOverBars(round == 0 ? 0 : 4, round == 0 ? 4 : 8);
    a.EndSection();
  }

  // The solo is two four-bar sections. The second uses a shorter progression with the melody
  // argument raised from 2 to 3, and its phrase covers bars 2-4 instead of 0-2.
  a.BeginSection("solo", 4);
  a.Drums(Groove::Rock, 0.95f, false);
  a.Bass(BassStyle::Walk, solo);
  a.Rhythm(RhythmStyle::Chug8, solo, 0.6f);
  a.Pad(solo, 0.5f);
  a.LeadMelody(solo, scale, 2, true);
  a.PhraseOverBars(0, 2);
  a.EndSection();
  a.BeginSection("solo", 4);
  a.Drums(Groove::Rock);
  a.Bass(BassStyle::Roots8, {am, c, b, b});
  a.Rhythm(RhythmStyle::Chug8, {am, c, b, b}, 0.65f);
  a.Pad({am, c, b, b}, 0.5f);
  a.LeadMelody({am, c, b, b}, scale, 3, true);
  a.PhraseOverBars(2, 4);
  a.EndSection();

  a.BeginSection("chorus", 8);
  a.Drums(Groove::Rock);
  a.Bass(BassStyle::Octaves, chorus);
  a.Rhythm(RhythmStyle::Strum, chorus, 0.85f);
  a.Pad(chorus, 0.8f);
  // The last chorus adds offset 12 to the pattern used in the earlier choruses.
  a.LeadChordPattern(chorus, {0, 6, 8, 12}, true);
  a.PhraseOverBars(0, 4);
  a.EndSection();

  a.BeginSection("outro", 4);
  a.Drums(Groove::HalfTime, 0.8f);
  a.Bass(BassStyle::Whole, verse);
  a.Pad(verse, 0.8f);
  a.LeadMelody(verse, scale, 0, true);
  a.EndSection();
  // Ends on E minor with lead lanes 0b111, i.e. lanes 0 to 2.
  Ending(a, em, 0b111);
  // FinishLead runs last, once every lead note including the ending chord has been written.
  FinishLead(song);
  return song;
}

// ---------------------------------------------------------------------
// "Copper Skyline": bright pop-rock in A major at 130 bpm. Syncopated chord
// riff, palm-muted verses, open choruses; the solo and last chorus push to
// 140 bpm and the ending slows down.
SongScore Copper() {
  SongScore song;
  song.title = "Copper Skyline";
  song.artist = "Neon Foxglove";
  song.folder = "copper";
  song.drive = 7.0f;
  song.brightness = 0.65f;
  song.sustainSeconds = 2.5f;
  song.tailSeconds = 3.0;
  Arranger a(song, 0xc0ffe3u);

  const Chord A = Major(45, 2), E = Major(40, 0), fsm = Minor(42, 1), D = Major(50, 3), B = Major(47, 2),
              csm = Minor(49, 3);
  const std::vector<Chord> riff = {A, E, fsm, D};
  const std::vector<Chord> verse = {A, A, E, E, fsm, fsm, D, E};
  const std::vector<Chord> chorus = {D, A, E, fsm, D, A, B, E};
  const std::vector<Chord> bridge = {fsm, D, A, E};
  const std::vector<Chord> solo = {fsm, D, A, E, fsm, csm, D, E};
  const std::vector<int> scale = {57, 59, 61, 64, 66, 69, 71, 73, 76, 78};
  // The tempo is added after the Arranger is built, but it still sits at tick 0 before any section
  // begins.
  song.tempo.Add(0, 130.0);

  a.BeginSection("intro", 4);
  a.Drums(Groove::Rock);
  a.Bass(BassStyle::Octaves, riff);
  a.LeadChordPattern(riff, {0, 3, 6, 10, 12}, false);
  a.EndSection();

  for (int round = 0; round < 2; ++round) {
    a.BeginSection("verse", 8);
    a.Drums(Groove::Rock, 0.9f);
    a.Bass(BassStyle::Roots8, verse);
    a.Rhythm(RhythmStyle::Chug8, verse, 0.7f);
    // Across the two rounds the melody argument rises from 1 to 2, and the verse phrase moves from
    // bars 2-4 to bars 4-6.
    a.LeadMelody(verse, scale, round == 0 ? 1 : 2, true);
    a.PhraseOverBars(round == 0 ? 2 : 4, round == 0 ? 4 : 6);
    a.EndSection();

    a.BeginSection("chorus", 8);
    a.Drums(Groove::Driving);
    a.Bass(BassStyle::Octaves, chorus);
    a.Rhythm(RhythmStyle::Strum, chorus, 0.85f);
    a.Pad(chorus, 0.6f);
    a.LeadChordPattern(chorus, {0, 6, 12}, true);
    a.PhraseOverBars(round == 0 ? 0 : 4, round == 0 ? 4 : 8);
    a.EndSection();
  }

  a.BeginSection("bridge", 4);
  a.Drums(Groove::HalfTime, 0.85f);
  a.Bass(BassStyle::Whole, bridge);
  a.Pad(bridge, 0.9f);
  a.LeadChordPattern(bridge, {0}, true);
  a.PhraseOverBars(0, 4);
  a.EndSection();

  // The change is added at the current tick before the solo section opens. Everything from the
  // solo up to the outro's slowdown therefore runs at 140 bpm.
  song.tempo.Add(a.Now(), 140.0);
  a.BeginSection("solo", 4);
  a.Drums(Groove::Punk, 1.0f, false);
  a.Bass(BassStyle::Roots8, solo);
  a.Rhythm(RhythmStyle::Chug8, solo, 0.7f);
  a.LeadMelody(solo, scale, 2, true);
  a.PhraseOverBars(0, 2);
  a.EndSection();
  a.BeginSection("solo", 4);
  a.Drums(Groove::Punk);
  a.Bass(BassStyle::Roots8, {fsm, csm, D, E});
  a.Rhythm(RhythmStyle::Chug8, {fsm, csm, D, E}, 0.7f);
  a.LeadMelody({fsm, csm, D, E}, scale, 3, true);
  a.PhraseOverBars(2, 4);
  a.EndSection();

  a.BeginSection("chorus", 8);
  a.Drums(Groove::Driving);
  a.Bass(BassStyle::Octaves, chorus);
  a.Rhythm(RhythmStyle::Strum, chorus, 0.9f);
  a.Pad(chorus, 0.7f);
  a.LeadChordPattern(chorus, {0, 3, 6, 10, 12}, true);
  a.PhraseOverBars(0, 4);
  a.EndSection();

  a.BeginSection("outro", 4);
  a.Drums(Groove::Rock, 0.9f);
  a.Bass(BassStyle::Roots8, riff);
  a.LeadChordPattern(riff, {0, 3, 6, 10, 12}, false);
  // The last two bars slow down beat by beat.
  const int slow = a.BarStart(2);
  const double rit[8] = {136, 132, 128, 124, 118, 112, 106, 100};
  for (int beat = 0; beat < 8; ++beat) song.tempo.Add(slow + beat * kBeat, rit[beat]);
  a.EndSection();
  // Ends on A with lead lanes 1 to 3 (0b1110).
  Ending(a, A, 0b1110);
  FinishLead(song);
  return song;
}

// ---------------------------------------------------------------------
// "Ironclad Comet": fast metal in E minor at 175 bpm, built on a sixteenth-
// note riff that the player hammers on and pulls off between chord stabs.

struct RiffNote {
  // Position within the bar, counted in steps.
  int step;
  // Lane bitmask; more than one set bit makes the entry a chord.
  std::uint8_t lanes;
  int pitch; // the lowest note; chords add the fifth and octave
  int steps; // length in sixteenths
};

// Two bars of the riff: a power-chord stab, then a run of sixteenths.
const std::vector<RiffNote>& CometRiff(int variant) {
  // Function-local statics, so the reference returned stays valid after the call.
  static const std::vector<RiffNote> kBarA = {
      {0, 0b00011, 40, 2},  {2, 0b01000, 59, 1},  {3, 0b00100, 57, 1},  {4, 0b00001, 52, 1},  {5, 0b00010, 55, 1},
      {6, 0b00100, 57, 1},  {7, 0b00010, 55, 1},  {8, 0b00110, 43, 2},  {10, 0b01000, 59, 1}, {11, 0b00100, 57, 1},
      {12, 0b00010, 55, 1}, {13, 0b00100, 57, 1}, {14, 0b01000, 59, 1}, {15, 0b00100, 57, 1},
  };
  static const std::vector<RiffNote> kBarB = {
      {0, 0b00011, 40, 2},  {2, 0b01000, 59, 1},  {3, 0b00100, 57, 1},  {4, 0b00001, 52, 1},  {5, 0b00010, 55, 1},
      {6, 0b00100, 57, 1},  {7, 0b00010, 55, 1},  {8, 0b01100, 46, 2},  {10, 0b10000, 62, 1}, {11, 0b01000, 60, 1},
      {12, 0b00100, 59, 1}, {13, 0b00010, 57, 1}, {14, 0b00100, 59, 2},
  };
  // Variant 0 gives the first bar; any other value gives the second.
  return variant == 0 ? kBarA : kBarB;
}

void CometRiffBars(Arranger& a, int fromBar, int toBar) {
  for (int bar = fromBar; bar < toBar; ++bar) {
    // bar % 2 alternates the two bars, so a riff starting at bar 0 opens with the first one.
    for (const RiffNote& n : CometRiff(bar % 2)) {
      std::vector<int> pitches = {n.pitch};
      // lanes & (lanes - 1) clears the lowest set bit, so it is nonzero only when two or more
      // lanes are set. 0b00011 leaves 0b00010 and becomes root, fifth and octave, while 0b01000
      // leaves 0 and stays a single pitch.
      if ((n.lanes & (n.lanes - 1)) != 0) pitches = {n.pitch, n.pitch + 7, n.pitch + 12};
      // Length 0, so every riff note is charted without a sustain.
      a.Lead(a.BarStart(bar) + n.step * kStep, 0, n.lanes, pitches);
    }
  }
}

// Gallop chugs on the open string with chord stabs at the bar's end.
void CometChugs(Arranger& a, const std::vector<Chord>& stabs) {
  // Each bar of the current section gets gallop steps 0, 2 and 3 on lane 0 in beats 0 to 2, then
  // two chord stabs at steps 12 and 14.
  for (int bar = 0; bar < a.SectionBars(); ++bar) {
    const int start = a.BarStart(bar);
    for (int beat = 0; beat < 3; ++beat) {
      for (int step : {0, 2, 3}) a.Lead(start + beat * kBeat + step * kStep, 0, 0b00001, {40});
    }
    // Stabs cycle by bar: {g, f, g, bb} over eight bars plays g, f, g, bb twice. The list must not
    // be empty, since its size is the divisor.
    const Chord& chord = stabs[static_cast<std::size_t>(bar) % stabs.size()];
    a.LeadPowerChord(start + 12 * kStep, 0, chord);
    a.LeadPowerChord(start + 14 * kStep, 0, chord);
  }
}

SongScore Comet() {
  SongScore song;
  song.title = "Ironclad Comet";
  song.artist = "Gravel Saints";
  song.folder = "comet";
  song.tempo.Add(0, 175.0);
  song.drive = 11.0f;
  song.brightness = 0.75f;
  song.sustainSeconds = 2.0f;
  song.tailSeconds = 3.0;
  Arranger a(song, 0xc0e7u);

  const Chord em = Power(40, 0), f = Power(41, 1), g = Power(43, 1), bb = Power(46, 2), c = Major(48, 2),
              d = Major(50, 3), am = Minor(45, 2), b = Power(47, 2);
  const std::vector<Chord> riffChords = {em, em, em, bb};
  const std::vector<Chord> chorus = {c, d, em, em, c, d, b, b};
  const std::vector<Chord> solo = {am, c, d, em, am, f, g, b};
  const std::vector<int> scale = {59, 60, 62, 64, 66, 67, 69, 71, 72, 74, 76};

  a.BeginSection("intro", 4);
  // The first intro writes its drums hit by hit: a kick on each downbeat, a low tom at step 8 and
  // a closed hat every second step, eight per bar.
  for (int bar = 0; bar < 4; ++bar) {
    a.Hit(a.BarStart(bar), Drum::Kick, 0.8f);
    a.Hit(a.BarStart(bar) + 8 * kStep, Drum::TomLow, 0.45f);
    for (int step = 0; step < 16; step += 2) a.Hit(a.BarStart(bar) + step * kStep, Drum::ClosedHat, 0.75f);
  }
  a.Bass(BassStyle::Whole, riffChords, 0.8f);
  a.Pad(riffChords, 0.6f);
  CometRiffBars(a, 0, 4);
  a.EndSection();

  // The second intro repeats the same four riff bars over the full metal groove with
  // sixteenth-note bass.
  a.BeginSection("intro", 4);
  a.Drums(Groove::Metal);
  a.Bass(BassStyle::Sixteens, riffChords);
  CometRiffBars(a, 0, 4);
  a.EndSection();

  for (int round = 0; round < 2; ++round) {
    a.BeginSection("verse", 8);
    a.Drums(Groove::Gallop, 0.95f);
    a.Bass(BassStyle::Roots8, {em, em, em, f});
    a.Rhythm(RhythmStyle::Chug8, {em, em, em, f}, 0.7f);
    CometChugs(a, {g, f, g, bb});
    a.EndSection();

    a.BeginSection("riff", 8);
    a.Drums(Groove::Metal);
    a.Bass(BassStyle::Sixteens, riffChords);
    a.Rhythm(RhythmStyle::Chug8, riffChords, 0.6f);
    CometRiffBars(a, 0, 8);
    // The riff phrase moves from bars 2-4 in round 0 to bars 4-6 in round 1.
    a.PhraseOverBars(round == 0 ? 2 : 4, round == 0 ? 4 : 6);
    a.EndSection();

    a.BeginSection("chorus", 8);
    a.Drums(Groove::Driving);
    a.Bass(BassStyle::Roots8, chorus);
    a.Rhythm(RhythmStyle::Strum, chorus, 0.8f);
    a.Pad(chorus, 0.5f);
    a.LeadChordPattern(chorus, {0, 4, 8, 12}, true);
    a.PhraseOverBars(round == 0 ? 0 : 4, round == 0 ? 4 : 8);
    a.EndSection();
  }

  // Both solo sections share one progression. They differ in the melody argument (2, then 3) and
  // in which half holds the phrase.
  a.BeginSection("solo", 8);
  a.Drums(Groove::Metal, 0.95f);
  a.Bass(BassStyle::Sixteens, solo);
  a.Rhythm(RhythmStyle::Chug8, solo, 0.65f);
  a.LeadMelody(solo, scale, 2, true);
  a.PhraseOverBars(4, 8);
  a.EndSection();
  a.BeginSection("solo", 8);
  a.Drums(Groove::Metal);
  a.Bass(BassStyle::Sixteens, solo);
  a.Rhythm(RhythmStyle::Chug8, solo, 0.65f);
  a.LeadMelody(solo, scale, 3, true);
  a.PhraseOverBars(0, 4);
  a.EndSection();

  // The breakdown reuses the verse gallop with the stabs f, f, bb, bb.
  a.BeginSection("breakdown", 4);
  a.Drums(Groove::HalfTime);
  a.Bass(BassStyle::Roots8, {em, em, em, f});
  a.Rhythm(RhythmStyle::Chug8, {em, em, em, f}, 0.8f);
  CometChugs(a, {f, f, bb, bb});
  a.EndSection();

  a.BeginSection("chorus", 8);
  a.Drums(Groove::Metal);
  a.Bass(BassStyle::Roots8, chorus);
  a.Rhythm(RhythmStyle::Strum, chorus, 0.85f);
  a.Pad(chorus, 0.6f);
  a.LeadChordPattern(chorus, {0, 4, 8, 12}, true);
  a.PhraseOverBars(0, 4);
  a.EndSection();

  a.BeginSection("outro", 4);
  a.Drums(Groove::Metal);
  a.Bass(BassStyle::Sixteens, riffChords);
  CometRiffBars(a, 0, 4);
  a.PhraseOverBars(2, 4);
  a.EndSection();
  // Ends on E minor with lead lanes 0 to 2.
  Ending(a, em, 0b111);
  FinishLead(song);
  return song;
}

} // namespace

// Builds the three demo songs in a fixed order. Each call creates its own SongScore and Arranger,
// so no state carries over from one song to the next.
std::vector<SongScore> ComposeDemoSongs() {
  std::vector<SongScore> songs;
  songs.push_back(Lanterns());
  songs.push_back(Copper());
  songs.push_back(Comet());
  return songs;
}

// Two eight-bar sections with no Ending, so endTick falls on the last bar line and the loop closes
// without a held chord.
SongScore ComposeMenuLoop() {
  SongScore song;
  song.title = "Menu";
  song.folder = "menu";
  song.tempo.Add(0, 112.0);
  song.drive = 6.0f;
  song.brightness = 0.55f;
  song.sustainSeconds = 3.0f;
  song.tailSeconds = 2.0;
  // Among the songs in this file, only this one sets leadGain, turning the lead down to 0.8.
  song.leadGain = 0.8f;
  Arranger a(song, 0x3e4u);
  const Chord am = Minor(45, 1), f = Major(41, 0), c = Major(48, 2), g = Major(43, 1), em = Minor(40, 0);
  const std::vector<Chord> first = {am, f, c, g};
  const std::vector<Chord> second = {f, g, am, em};
  const std::vector<int> scale = {57, 60, 62, 64, 67, 69, 72, 74, 76};

  a.BeginSection("groove", 8);
  a.Drums(Groove::HalfTime, 0.8f);
  a.Bass(BassStyle::Roots8, first, 0.9f);
  a.Pad(first, 0.7f);
  a.LeadMelody(first, scale, 0, true);
  a.EndSection();
  a.BeginSection("lift", 8);
  a.Drums(Groove::Rock, 0.85f);
  a.Bass(BassStyle::Octaves, second);
  a.Rhythm(RhythmStyle::Strum, second, 0.6f);
  a.Pad(second, 0.7f);
  a.LeadMelody(second, scale, 1, true);
  a.EndSection();
  song.endTick = a.Now();
  FinishLead(song);
  return song;
}

// A one-bar sting: four snare hits one step apart, rising from 0.6 to 0.9, then crash, kick and a
// held E chord (root, fifth, octave) at tick kBeat.
SongScore ComposeStartSting() {
  SongScore song;
  song.title = "Start";
  song.tempo.Add(0, 120.0);
  song.drive = 8.0f;
  song.sustainSeconds = 2.5f;
  song.tailSeconds = 0.8;
  Arranger a(song, 5u);
  a.BeginSection("sting", 1);
  a.Hit(0, Drum::Snare, 0.6f);
  a.Hit(kStep, Drum::Snare, 0.7f);
  a.Hit(2 * kStep, Drum::Snare, 0.8f);
  a.Hit(3 * kStep, Drum::Snare, 0.9f);
  a.Hit(kBeat, Drum::Crash, 1.0f);
  a.Hit(kBeat, Drum::Kick, 1.0f);
  a.Lead(kBeat, 3 * kBeat, 0b111, {40, 47, 52}, true);
  // The bass note is pushed straight onto song.bass, an octave below the chord root (28 = 40 -
  // 12), and held three beats like the lead.
  song.bass.push_back({kBeat, 3 * kBeat, 28, 1.0f});
  a.EndSection();
  song.endTick = a.Now();
  FinishLead(song);
  return song;
}

SongScore ComposeIntroJingle() {
  SongScore song;
  song.title = "Intro";
  song.tempo.Add(0, 126.0);
  song.drive = 7.0f;
  song.sustainSeconds = 3.0f;
  song.tailSeconds = 2.0;
  Arranger a(song, 7u);
  const Chord em = Power(40, 0), g = Power(43, 1), a5 = Power(45, 2), b5 = Power(47, 3);
  a.BeginSection("jingle", 2);
  const Chord steps[4] = {em, g, a5, b5};
  for (int i = 0; i < 4; ++i) {
    // i * 2 * kStep * 2 equals i * 4 * kStep, the same tick as this step's kick and tom.
    a.LeadPowerChord(i * 2 * kStep * 2, 0, steps[i]);
    a.Hit(i * 4 * kStep, Drum::Kick, 0.9f);
    a.Hit(i * 4 * kStep, Drum::TomLow, 0.5f + 0.1f * i);
    // Each bass note is 20 ticks shorter than a beat, leaving a gap before the next, and sits an
    // octave below its chord root.
    song.bass.push_back({i * kBeat, kBeat - 20, steps[i].root - 12, 0.9f});
  }
  // The final E power chord lands at 4 * kBeat and holds three beats, joined by crash, kick and a
  // bass note on pitch 28.
  a.LeadPowerChord(4 * kBeat, 3 * kBeat, em, true);
  a.Hit(4 * kBeat, Drum::Crash, 1.0f);
  a.Hit(4 * kBeat, Drum::Kick, 1.0f);
  song.bass.push_back({4 * kBeat, 3 * kBeat, 28, 1.0f});
  // The pad plays a single E minor chord under the whole section.
  a.Pad({Minor(40, 0)}, 0.6f);
  a.EndSection();
  song.endTick = a.Now();
  FinishLead(song);
  return song;
}

} // namespace content::songs
