#pragma once
// A community song as read from its chart file (notes.mid or notes.chart),
// before it becomes a .sng chart: the source's own tick resolution, tempo
// and time-signature events, and per difficulty the guitar notes (one record
// per lane), their forced markers and the Star Power phrases.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace song::import {

inline constexpr int kImportDifficulties = 4;
inline constexpr int kImportLanes = 5;

// How the source marks a note's hammer-on state.
enum class NoteForce : std::uint8_t {
  None,  // the source game's own rule decides
  Hopo,  // forced hammer-on (MIDI) or the rule's answer flipped (.chart, see flip)
  Strum, // forced strum
  Flip,  // .chart "N 5": the rule's answer is inverted
};

struct SourceNote {
  std::int64_t tick = 0;
  std::int64_t length = 0; // ticks; 0 for a plain note
  int lane = 0;            // 0 green .. 4 orange
  NoteForce force = NoteForce::None;
  bool tap = false;
};

struct SourcePhrase {
  std::int64_t tick = 0;
  std::int64_t length = 0;
};

struct SourceTempo {
  std::int64_t tick = 0;
  double microsecondsPerBeat = 500000.0;
};

struct SourceTimeSignature {
  std::int64_t tick = 0;
  int numerator = 4;
  int denominator = 4;
};

struct ImportedSong {
  int resolution = 0; // ticks per beat of the source
  std::string title, artist;
  double offsetSeconds = 0.0; // where tick 0 lies in the audio (positive: later)
  std::vector<SourceTempo> tempos;
  std::vector<SourceTimeSignature> timeSignatures;
  std::array<std::vector<SourceNote>, kImportDifficulties> notes;
  std::array<std::vector<SourcePhrase>, kImportDifficulties> phrases;
  // What the reader met but cannot carry into the game (unknown sections,
  // other instruments, lyrics...), one line each, for the import report.
  std::vector<std::string> skipped;
};

struct ReadResult {
  bool ok = false;
  std::string error;
  explicit operator bool() const { return ok; }
  static ReadResult Success() { return {true, {}}; }
  static ReadResult Failure(std::string why) { return {false, std::move(why)}; }
};

} // namespace song::import
