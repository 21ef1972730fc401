/*
 * Turns a score's composed lead part into four difficulty charts and writes them as line-based
 * .sng text. NotesForDifficulty reduces the lead using the limits in a per-difficulty Reduction.
 * It filters notes by grid and spacing, remaps lanes and caps chord size, trims sustains against
 * the next kept note, then marks hammer-ons. ChartText writes the header and tempo map, then
 * reduces the lead once per difficulty. It uses those lists to fit each Star Power phrase to the
 * notes that survived and to emit one note block per lane.
 */
#include "chart_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace content::songs {
namespace {

// Limits one difficulty applies to the Expert lead. A note is tested against the previous kept
// note, not the previous composed one.
struct Reduction {
  double minGapSeconds; // between kept notes
  int minGapTicks;      // between kept notes (above kHammerTicks: no hammer-ons)
  int grid;             // kept notes start on this grid (ticks)
  int maxChord;         // lanes per chord
  // Target lane for each of the five source lanes; lanes that share a target merge, e.g. on Easy
  // lanes 3 and 4 both become lane 2.
  std::array<int, 5> laneMap;
};

// Difficulties 0 to 2 are reductions. 3, and any other value, falls to the default, which keeps
// every note: grid 1, no gaps, all five lanes and an identity map.
Reduction ReductionFor(int difficulty) {
  switch (difficulty) {
    case 0:
      return {0.55, kTicksPerBeat, kTicksPerBeat / 2, 1, {0, 1, 1, 2, 2}};
    case 1:
      return {0.36, kTicksPerBeat / 2, kTicksPerBeat / 2, 2, {0, 1, 2, 2, 3}};
    case 2:
      return {0.11, kTicksPerBeat / 4, kTicksPerBeat / 4, 2, {0, 1, 2, 3, 4}};
    default:
      return {0.0, 0, 1, 5, {0, 1, 2, 3, 4}};
  }
}

// Example on Easy: lanes 0b11000 both map to lane 2, giving 0b00100. On Medium, 0b00111 maps to
// lanes 0, 1 and 2, and the limit of two keeps 0b00011.
std::uint8_t MapLanes(std::uint8_t lanes, const Reduction& r) {
  std::uint8_t mapped = 0;
  for (int lane = 0; lane < 5; ++lane) {
    if ((lanes >> lane) & 1) mapped |= static_cast<std::uint8_t>(1u << r.laneMap[static_cast<std::size_t>(lane)]);
  }
  // Keep the lowest lanes of a chord up to the limit.
  std::uint8_t kept = 0;
  int count = 0;
  for (int lane = 0; lane < 5 && count < r.maxChord; ++lane) {
    if ((mapped >> lane) & 1) {
      kept |= static_cast<std::uint8_t>(1u << lane);
      ++count;
    }
  }
  return kept;
}

// Fixed six decimals, so times and bpm values always print with the same precision whatever their
// size.
std::string Number(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  return buffer;
}

} // namespace

// Each note is compared with the last kept note, so score.lead must already be in tick order; the
// first note on the grid is always kept.
std::vector<GuitarNote> NotesForDifficulty(const SongScore& score, int difficulty) {
  const Reduction r = ReductionFor(difficulty);
  std::vector<GuitarNote> kept;
  for (std::size_t i = 0; i < score.lead.size(); ++i) {
    const GuitarNote& note = score.lead[i];
    if (note.tick % r.grid != 0) continue;
    if (!kept.empty()) {
      const GuitarNote& previous = kept.back();
      if (note.tick - previous.tick < r.minGapTicks) continue;
      // The seconds test goes through the tempo map, so the same tick gap can pass at a slow tempo
      // and fail at a fast one. The 1e-9 slack keeps gaps that sit exactly at the minimum.
      if (score.tempo.Seconds(note.tick) - score.tempo.Seconds(previous.tick) < r.minGapSeconds - 1e-9) continue;
      // Hard thins sixteenth runs: the last sixteenth of a beat goes when
      // the one before it was kept.
      if (difficulty == 2 && note.tick % kTicksPerBeat == 3 * kTicksPerBeat / 4 &&
          note.tick - previous.tick == kTicksPerBeat / 4) {
        continue;
      }
      // ... and eighth-note runs: an off-beat eighth after two eighths.
      const int eighth = kTicksPerBeat / 2;
      // Drops the off-beat eighth when both the on-beat eighth before it and the off-beat eighth
      // before that were kept, so three straight eighths become two.
      if (difficulty == 2 && note.tick % kTicksPerBeat == eighth && note.tick - previous.tick == eighth &&
          kept.size() >= 2 && previous.tick - kept[kept.size() - 2].tick == eighth) {
        continue;
      }
    }
    GuitarNote reduced = note;
    reduced.lanes = MapLanes(note.lanes, r);
    kept.push_back(reduced);
  }
  // A dropped note leaves room: sustains stay as composed; lengths are
  // checked against the next kept note so that nothing overlaps.
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    // Each sustain must end a sixteenth before the next kept note. With a one-beat gap, a
    // full-beat sustain is cut to three quarters of a beat; anything shorter than kSustainTicks
    // after that becomes a plain note. The last kept note keeps its length.
    const int gap = kept[i + 1].tick - kept[i].tick;
    if (kept[i].lengthTicks > gap - kTicksPerBeat / 4) kept[i].lengthTicks = std::max(0, gap - kTicksPerBeat / 4);
    if (kept[i].lengthTicks < kSustainTicks) kept[i].lengthTicks = 0;
  }
  // Runs after lanes and spacing are final, so hammer-ons follow the reduced chart rather than
  // Expert's.
  MarkHammerOns(kept);
  return kept;
}

std::string ChartText(const SongScore& score, const std::string& backingFile, const std::string& guitarFile) {
  std::string out;
  auto line = [&](const std::string& text) {
    out += text;
    out += '\n';
  };
  line("# " + score.title + " by " + score.artist + ": made by strumvale-content");
  line("<BASE>:" + backingFile);
  line("<GUITAR>:" + guitarFile);
  line("<TRACK>:" + score.title);
  line("<ARTIST>:" + score.artist);
  line("<CLICKS>:" + std::to_string(kTicksPerBeat));
  line("<TIMESIG>:" + std::to_string(score.beatsPerMeasure) + ":4");
  // Each tempo line carries the change's time in seconds, a fixed 1.0, its tick and its bpm.
  for (const TempoChange& change : score.tempo.Changes()) {
    line("<TEMPO>:" + Number(score.tempo.Seconds(change.tick)) + ":1.0:" + std::to_string(change.tick) + ":" +
         Number(change.bpm));
  }
  std::array<std::vector<GuitarNote>, 4> notes;
  // Each difficulty is reduced once here and reused for both phrases and notes, so the two always
  // agree.
  for (int d = 0; d < 4; ++d) notes[static_cast<std::size_t>(d)] = NotesForDifficulty(score, d);
  for (int d = 0; d < 4; ++d) {
    for (const Phrase& phrase : score.phrases) {
      // The phrase spans its notes on this difficulty, with a little room.
      int first = -1, last = -1;
      for (const GuitarNote& note : notes[static_cast<std::size_t>(d)]) {
        if (note.tick < phrase.startTick || note.tick > phrase.endTick) continue;
        if (first < 0) first = note.tick;
        last = note.tick;
      }
      // A phrase with no notes left on this difficulty is not written. Otherwise it runs from 0.02
      // s before its first note to 0.02 s after its last, and is written as start and length.
      if (first < 0) continue;
      const double start = score.tempo.Seconds(first) - 0.02;
      const double end = score.tempo.Seconds(last) + 0.02;
      line("<STARPOWER>:" + std::to_string(d) + ":" + Number(start) + ":" + Number(end - start));
    }
  }
  for (int d = 0; d < 4; ++d) {
    for (const GuitarNote& note : notes[static_cast<std::size_t>(d)]) {
      const double time = score.tempo.Seconds(note.tick);
      // Duration goes through the tempo map from start tick to end tick, so a sustain that crosses
      // a tempo change gets its true length in seconds.
      const double duration = note.lengthTicks > 0 ? score.tempo.Seconds(note.tick + note.lengthTicks) - time : 0.0;
      // A chord becomes one note block per set lane, all with the same times.
      for (int lane = 0; lane < 5; ++lane) {
        if (((note.lanes >> lane) & 1) == 0) continue;
        line("[NOTE]");
        line("<DIFFICULTY>:" + std::to_string(d));
        line("<TIME>:" + Number(time));
        line("<DURATION>:" + Number(duration));
        line("<CLICKTIME>:" + std::to_string(note.tick));
        line("<CLICKDURATION>:" + std::to_string(note.lengthTicks));
        line("<TRACK>:" + std::to_string(lane));
        line("[/NOTE]");
      }
    }
  }
  return out;
}

} // namespace content::songs
