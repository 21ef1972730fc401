/*
 * Turns an imported song, whose notes, tempos and phrases use the source's own tick resolution,
 * into a ChartSource on the chart's resolution, and writes a ChartSource out as chart text.
 * ConvertSong validates ticks, then rescales tempos and notes. It merges near-duplicate notes,
 * clips sustains and derives seconds through a TempoMap. Star power phrases are mapped onto the
 * notes they cover. Finally a SongChart is built from the result, and every place where its
 * hammer-on rule disagrees with the source's intent is counted. Those counts, and other detail the
 * chart can't hold, go into the ConversionReport.
 */
#include "song/import/chart_conversion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>

namespace song::import {
namespace {

// Labels for the report's per-difficulty messages, indexed by difficulty.
constexpr std::array<const char*, kImportDifficulties> kDifficultyNames = {"Easy", "Medium", "Hard", "Expert"};
// Notes closer than this on one lane are one note to the chart loader.
constexpr int kMergeTicks = 10;
// Source ticks beyond this are refused before any arithmetic on them.
constexpr std::int64_t kMaxSourceTick = std::int64_t{1} << 40;
// Rescaled ticks stay well inside int, with room for lengths.
constexpr std::int64_t kMaxChartTick = INT_MAX / 4;
constexpr double kPhraseMargin = 0.01; // seconds around a phrase's first and last note
constexpr double kDefaultMicrosPerBeat = 500000.0;

// The source games' own rule: a single note within 65/192 of a beat after a
// note of other frets is a hammer-on.
constexpr std::int64_t kNaturalHopoNumerator = 65;
constexpr std::int64_t kNaturalHopoDenominator = 192;

// Fixed six decimals, so numbers in chart text never use exponent notation.
std::string Number(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  return buffer;
}

class Rescaler {
public:
  explicit Rescaler(int resolution) : resolution_(resolution) {}
  std::int64_t operator()(std::int64_t tick) const {
    // Round half up, in integers.
    return (tick * 2 * kChartResolution + resolution_) / (2 * std::int64_t{resolution_});
  }

private:
  int resolution_;
};

// Seconds of a tick on the 480 grid, the way the chart loader derives them
// (tempos sorted by tick, the first at tick 0).
class TempoMap {
public:
  // starts_[i] accumulates the seconds before tempo i by timing each earlier segment at its own
  // tempo. The map keeps only a reference, so the tempo vector must outlive it.
  explicit TempoMap(const std::vector<TempoEntry>& tempos) : tempos_(tempos) {
    double seconds = 0.0;
    for (std::size_t i = 0; i < tempos_.size(); ++i) {
      if (i > 0) seconds += TicksAt(i - 1, tempos_[i].tick - tempos_[i - 1].tick);
      starts_.push_back(seconds);
    }
  }
  double Seconds(std::int64_t tick) const {
    auto after = std::upper_bound(tempos_.begin(), tempos_.end(), tick,
                                  [](std::int64_t t, const TempoEntry& e) { return t < e.tick; });
    // Ticks before the first entry use entry 0. Example on the 480 grid with 120 BPM at tick 0 and
    // 60 BPM at 960: tick 1440 gives 1.0 + 480 * 60 / (60 * 480) = 2.0 seconds.
    const std::size_t i = after == tempos_.begin() ? 0 : static_cast<std::size_t>(after - tempos_.begin()) - 1;
    return starts_[i] + TicksAt(i, tick - tempos_[i].tick);
  }

private:
  double TicksAt(std::size_t entry, std::int64_t ticks) const {
    return static_cast<double>(ticks) * 60.0 / (static_cast<double>(tempos_[entry].bpm) * kChartResolution);
  }
  const std::vector<TempoEntry>& tempos_;
  std::vector<double> starts_;
};

// A note on the chart grid, plus what the hammer-on comparison needs: the source's intended state,
// force and tap flags, and the original tick for the phrase lookup.
struct ChartNoteDraft {
  int tick = 0;
  int length = 0;
  int lane = 0;
  bool intendedHopo = false;
  NoteForce force = NoteForce::None;
  bool tap = false;
  std::int64_t sourceTick = 0;
};

// The source's intended hammer-on state of every note (chords never are,
// unless forced).
void MarkIntendedHopos(const std::vector<SourceNote>& notes, int resolution, std::vector<bool>& intended) {
  intended.assign(notes.size(), false);
  // Threshold in source ticks: 65 at resolution 192, and 162 at 480 (31200 / 192 in integers).
  const std::int64_t threshold = resolution * kNaturalHopoNumerator / kNaturalHopoDenominator;
  std::int64_t previousTick = -1;
  unsigned previousLanes = 0;
  for (std::size_t begin = 0; begin < notes.size();) {
    std::size_t end = begin;
    unsigned lanes = 0;
    while (end < notes.size() && notes[end].tick == notes[begin].tick) lanes |= 1u << notes[end++].lane;
    const bool single = end - begin == 1;
    // A natural hammer-on needs a lone note, an earlier group, a gap within the threshold and a
    // fret set different from that group's; repeating the same fret strums.
    const bool natural =
        single && previousTick >= 0 && notes[begin].tick - previousTick <= threshold && lanes != previousLanes;
    for (std::size_t i = begin; i < end; ++i) {
      bool hopo = natural;
      if (notes[i].force == NoteForce::Hopo) hopo = true;
      if (notes[i].force == NoteForce::Strum) hopo = false;
      // Flip inverts the natural state, and tap, set last, overrides every force.
      if (notes[i].force == NoteForce::Flip) hopo = !natural;
      if (notes[i].tap) hopo = true;
      intended[i] = hopo;
    }
    // The previous group is remembered even when it was a chord, so a single note after a chord
    // can still be natural.
    previousTick = notes[begin].tick;
    previousLanes = lanes;
    begin = end;
  }
}

std::vector<ChartNoteDraft> DraftNotes(const std::vector<SourceNote>& source, int resolution, int& merged) {
  const Rescaler rescale(resolution);
  std::vector<bool> intended;
  MarkIntendedHopos(source, resolution, intended);
  std::vector<ChartNoteDraft> drafts;
  drafts.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    const SourceNote& note = source[i];
    ChartNoteDraft draft;
    draft.tick = static_cast<int>(rescale(note.tick));
    // The length is rescaled as end tick minus start tick, so both ends round the same way.
    draft.length = static_cast<int>(rescale(note.tick + note.length) - draft.tick);
    draft.lane = note.lane;
    draft.intendedHopo = intended[i];
    draft.force = note.force;
    draft.tap = note.tap;
    draft.sourceTick = note.tick;
    drafts.push_back(draft);
  }
  // Lane-then-tick order puts each lane's notes next to each other for the merge; the stable sort
  // keeps source order among equal keys.
  std::stable_sort(drafts.begin(), drafts.end(), [](const ChartNoteDraft& a, const ChartNoteDraft& b) {
    return std::tie(a.lane, a.tick) < std::tie(b.lane, b.tick);
  });
  // One lane: a note within 10 ticks of the one kept before it is the same
  // note written twice (or two that rescaling brought together).
  std::vector<ChartNoteDraft> kept;
  kept.reserve(drafts.size());
  for (const ChartNoteDraft& draft : drafts) {
    // Compares with the kept note, not the last draft: on one lane, ticks 0, 6 and 12 keep 0 and
    // 12, and 6 folds into 0.
    if (!kept.empty() && kept.back().lane == draft.lane && draft.tick - kept.back().tick < kMergeTicks) {
      ChartNoteDraft& into = kept.back();
      // The kept note grows to cover the merged note's end and never shrinks.
      into.length = std::max(into.length, draft.tick + draft.length - into.tick);
      ++merged;
      continue;
    }
    kept.push_back(draft);
  }
  // Back to tick order, with lane breaking ties.
  std::stable_sort(kept.begin(), kept.end(), [](const ChartNoteDraft& a, const ChartNoteDraft& b) {
    return std::tie(a.tick, a.lane) < std::tie(b.tick, b.lane);
  });
  // Sustains end where the next note starts; what is left below the
  // sustain length is a plain note.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    std::size_t next = i + 1;
    while (next < kept.size() && kept[next].tick == kept[i].tick) ++next;
    if (next < kept.size()) kept[i].length = std::min(kept[i].length, kept[next].tick - kept[i].tick);
    if (kept[i].length < kSustainMinTicks) kept[i].length = 0;
  }
  return kept;
}

std::vector<TempoEntry> ChartTempos(const ImportedSong& song) {
  const Rescaler rescale(song.resolution);
  std::vector<TempoEntry> tempos;
  // A tempo landing on the same rescaled tick as the last one replaces it, so the last source
  // tempo at a tick wins.
  auto add = [&](std::int64_t tick, double micros) {
    TempoEntry entry;
    entry.tick = static_cast<int>(rescale(tick));
    // Microseconds per beat to BPM: 500000 gives 120.
    entry.bpm = static_cast<float>(60.0e6 / micros);
    entry.speed = 1.0f;
    if (!tempos.empty() && tempos.back().tick == entry.tick) {
      tempos.back() = entry;
    } else {
      tempos.push_back(entry);
    }
  };
  // TempoMap expects a tempo at tick 0; when the source has none there, the default tempo is added
  // first.
  if (song.tempos.empty() || song.tempos.front().tick > 0) add(0, kDefaultMicrosPerBeat);
  for (const SourceTempo& tempo : song.tempos) add(tempo.tick, tempo.microsecondsPerBeat);
  const TempoMap map(tempos);
  // Each tempo's time is its own start in seconds through the finished map.
  for (TempoEntry& entry : tempos) entry.time = static_cast<float>(map.Seconds(entry.tick));
  return tempos;
}

bool TicksFit(const ImportedSong& song) {
  auto fits = [&](std::int64_t tick) {
    // kMaxSourceTick bounds the multiplication inside the Rescaler, and the rescaled tick must
    // stay within kMaxChartTick.
    return tick >= 0 && tick <= kMaxSourceTick && Rescaler(song.resolution)(tick) <= kMaxChartTick;
  };
  for (const SourceTempo& tempo : song.tempos) {
    if (!fits(tempo.tick)) return false;
  }
  for (int d = 0; d < kImportDifficulties; ++d) {
    for (const SourceNote& note : song.notes[static_cast<std::size_t>(d)]) {
      // The end tick is checked too; capping the length first keeps the sum within 2^41 before the
      // check.
      if (!fits(note.tick) || note.length < 0 || !fits(note.tick + std::min(note.length, kMaxSourceTick))) {
        return false;
      }
    }
  }
  return true;
}

void CompareHammerOns(const ChartSource& source, const std::array<std::vector<ChartNoteDraft>, 4>& drafts,
                      ConversionReport& report) {
  SongChart chart;
  // A real SongChart is built from the converted source, so the comparison sees the hammer-on
  // state the game itself assigns. When the build fails, no hammer-on counts are recorded.
  if (!chart.Build(source, kImportDifficulties - 1, -1.0f)) return;
  for (int d = 0; d < kImportDifficulties; ++d) {
    std::map<std::pair<int, int>, const ChartNoteDraft*> byPlace;
    // Drafts are looked up by lane and chart tick, matching the built notes; a built note with no
    // draft there is skipped.
    for (const ChartNoteDraft& draft : drafts[static_cast<std::size_t>(d)]) byPlace[{draft.lane, draft.tick}] = &draft;
    const auto i = static_cast<std::size_t>(d);
    for (int lane = 0; lane < kLaneCount; ++lane) {
      for (const ChartNote& note : chart.Notes(d, lane)) {
        auto found = byPlace.find({lane, note.tick});
        if (found == byPlace.end()) continue;
        const ChartNoteDraft& draft = *found->second;
        // hopos counts every matched note the game plays as a hammer-on, whether or not it agrees
        // with the source.
        report.hopos[i] += note.isHopo;
        if (note.isHopo == draft.intendedHopo) continue;
        // Mismatches are sorted by cause: tap first, then forced hammer-on, then forced strum,
        // with Flip counted by the state it was meant to give; anything else is the natural rule
        // differing.
        if (draft.tap && !note.isHopo) {
          ++report.tapAsStrum[i];
        } else if (draft.force == NoteForce::Hopo || (draft.force == NoteForce::Flip && draft.intendedHopo)) {
          ++report.forcedHopoAsStrum[i];
        } else if (draft.force == NoteForce::Strum || (draft.force == NoteForce::Flip && !draft.intendedHopo)) {
          ++report.forcedStrumAsHopo[i];
        } else {
          ++report.ruleDiffers[i];
        }
      }
    }
  }
}

void DescribeUnexpressed(const ImportedSong& song, ConversionReport& report) {
  for (int d = 0; d < kImportDifficulties; ++d) {
    const auto i = static_cast<std::size_t>(d);
    std::string parts;
    auto add = [&](int count, const char* what) {
      if (count == 0) return;
      if (!parts.empty()) parts += ", ";
      parts += std::to_string(count) + " " + what;
    };
    add(report.forcedHopoAsStrum[i], "forced hammer-ons play as strums");
    add(report.forcedStrumAsHopo[i], "forced strums play as hammer-ons");
    add(report.tapAsStrum[i], "tap notes play as strums");
    add(report.ruleDiffers[i], "notes differ from the usual hammer-on rule");
    if (!parts.empty()) {
      report.unexpressed.push_back(std::string(kDifficultyNames[i]) + ": hammer-ons follow the game's rule: " + parts);
    }
  }
  // Only the first signature reaches the chart. Each later entry that differs from it counts once,
  // so a return to the first signature isn't counted.
  if (!song.timeSignatures.empty()) {
    const SourceTimeSignature& first = song.timeSignatures.front();
    int changes = 0;
    for (const SourceTimeSignature& ts : song.timeSignatures) {
      changes += ts.numerator != first.numerator || ts.denominator != first.denominator;
    }
    if (changes > 0) {
      report.unexpressed.push_back(std::to_string(changes) + " time-signature changes: beat lines keep " +
                                   std::to_string(first.numerator) + "/" + std::to_string(first.denominator));
    }
  }
}

} // namespace

// Fits text to one chart value. A colon would split the value and '#' would start a comment, so
// colons become " -" and '#' is dropped. Control bytes become spaces, then leading and trailing
// spaces are trimmed: "a:b" becomes "a -b".
std::string DocumentValue(std::string_view text, std::string_view fallback) {
  std::string out;
  for (char c : text) {
    if (c == ':') {
      out += " -";
    } else if (c == '#') {
      continue;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      out += ' '; // line breaks, tabs, NUL and other control bytes
    } else {
      out += c;
    }
  }
  const std::size_t first = out.find_first_not_of(' ');
  // A blank result uses the fallback, itself cleaned with "?" as its own fallback, or "?" when the
  // fallback is empty.
  if (first == std::string::npos) return fallback.empty() ? std::string("?") : DocumentValue(fallback, "?");
  out = out.substr(first, out.find_last_not_of(' ') - first + 1);
  return out;
}

ReadResult ConvertSong(const ImportedSong& song, const SongIni& ini, const ChartNames& names, ChartSource& out,
                       ConversionReport& report) {
  out = ChartSource{};
  report = ConversionReport{};
  report.skipped = song.skipped;
  // These refusals come before any rescaling; a non-positive resolution would make the Rescaler
  // divide by zero or by a negative number.
  if (song.resolution <= 0) return ReadResult::Failure("the chart gives no tick resolution");
  std::size_t total = 0;
  for (const auto& notes : song.notes) total += notes.size();
  if (total == 0) return ReadResult::Failure("the chart holds no guitar notes");
  if (!TicksFit(song)) return ReadResult::Failure("the chart's ticks are too large to play");

  out.backingFile = names.backingFile;
  out.guitarFile = names.guitarFile;
  out.title = DocumentValue(!ini.name.empty() ? ini.name : song.title, names.fallbackTitle);
  out.artist = DocumentValue(!ini.artist.empty() ? ini.artist : song.artist, "Unknown artist");
  out.clicksPerBeat = kChartResolution;
  // Offset and delay (milliseconds) are added and negated: a 0.1 s offset with a 50 ms delay gives
  // -0.15.
  out.syncAdjust = static_cast<float>(-(song.offsetSeconds + ini.delayMs / 1000.0));
  out.beatsPerMeasure = song.timeSignatures.empty() ? 4 : song.timeSignatures.front().numerator;
  out.beatUnit = song.timeSignatures.empty() ? 4 : song.timeSignatures.front().denominator;
  out.tempos = ChartTempos(song);
  const TempoMap map(out.tempos);

  std::array<std::vector<ChartNoteDraft>, kImportDifficulties> drafts;
  for (int d = 0; d < kImportDifficulties; ++d) {
    const auto i = static_cast<std::size_t>(d);
    // merged[i] is incremented in place by each note folded away.
    drafts[i] = DraftNotes(song.notes[i], song.resolution, report.merged[i]);
    for (const ChartNoteDraft& draft : drafts[i]) {
      ChartNoteRecord record;
      record.difficulty = d;
      record.time = static_cast<float>(map.Seconds(draft.tick));
      // Duration is the seconds between start and end ticks, so it follows tempo changes inside a
      // sustain.
      record.duration =
          draft.length > 0 ? static_cast<float>(map.Seconds(draft.tick + draft.length) - record.time) : 0.0f;
      record.clickTime = draft.tick;
      record.clickDuration = draft.length;
      record.lane = draft.lane;
      out.notes.push_back(record);
    }
    report.notes[i] = static_cast<int>(drafts[i].size());
    // A phrase spans its notes on this difficulty; one without notes goes.
    for (const SourcePhrase& phrase : song.phrases[i]) {
      // A zero or negative length still covers the phrase's start tick.
      const std::int64_t span = std::max<std::int64_t>(phrase.length, 1);
      // The end saturates at INT64_MAX instead of overflowing.
      const std::int64_t end = phrase.tick > INT64_MAX - span ? INT64_MAX : phrase.tick + span;
      // Finds the first draft at or after the phrase start in source ticks. The loop then scans
      // while the source tick is before the end, keeping the first chart tick and the latest one.
      auto inside = std::lower_bound(drafts[i].begin(), drafts[i].end(), phrase.tick,
                                     [](const ChartNoteDraft& n, std::int64_t t) { return n.sourceTick < t; });
      int first = -1, last = -1;
      for (; inside != drafts[i].end() && inside->sourceTick < end; ++inside) {
        if (first < 0) first = inside->tick;
        last = std::max(last, inside->tick);
      }
      if (first < 0) continue;
      ChartPhraseRecord record;
      record.difficulty = d;
      // Padded 0.01 s around the first and last note starts: notes at 1.0 s and 2.0 s give start
      // 0.99 and length 1.02.
      record.start = static_cast<float>(map.Seconds(first) - kPhraseMargin);
      record.length = static_cast<float>(map.Seconds(last) - map.Seconds(first) + 2 * kPhraseMargin);
      out.phrases.push_back(record);
      ++report.phrases[i];
    }
  }
  // Runs on the finished source, so the counts describe what the chart will actually play.
  CompareHammerOns(out, drafts, report);
  DescribeUnexpressed(song, report);
  return ReadResult::Success();
}

std::string ChartText(const ChartSource& source, const std::vector<std::string>& comments) {
  std::string out;
  auto line = [&](const std::string& text) {
    out += text;
    out += '\n';
  };
  // Comments are copied so control bytes can become spaces; a line break would end the comment and
  // begin a line the reader parses.
  for (std::string comment : comments) {
    std::replace_if(
        comment.begin(), comment.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    line("# " + comment);
  }
  line("<BASE>:" + source.backingFile);
  line("<GUITAR>:" + source.guitarFile);
  line("<TRACK>:" + source.title);
  line("<ARTIST>:" + source.artist);
  line("<CLICKS>:" + std::to_string(source.clicksPerBeat));
  // The reader treats SYNCHADJUST as optional, so a zero offset is left out.
  if (source.syncAdjust != 0.0f) line("<SYNCHADJUST>:" + Number(source.syncAdjust));
  line("<TIMESIG>:" + std::to_string(source.beatsPerMeasure) + ":" + std::to_string(source.beatUnit));
  for (const TempoEntry& tempo : source.tempos) {
    line("<TEMPO>:" + Number(tempo.time) + ":" + Number(tempo.speed) + ":" + std::to_string(tempo.tick) + ":" +
         Number(tempo.bpm));
  }
  for (const ChartPhraseRecord& phrase : source.phrases) {
    line("<STARPOWER>:" + std::to_string(phrase.difficulty) + ":" + Number(phrase.start) + ":" + Number(phrase.length));
  }
  // Each note is a NOTE section whose entries the reader picks up by name.
  for (const ChartNoteRecord& note : source.notes) {
    line("[NOTE]");
    line("<DIFFICULTY>:" + std::to_string(note.difficulty));
    line("<TIME>:" + Number(note.time));
    line("<DURATION>:" + Number(note.duration));
    line("<CLICKTIME>:" + std::to_string(note.clickTime));
    line("<CLICKDURATION>:" + std::to_string(note.clickDuration));
    line("<TRACK>:" + std::to_string(note.lane));
    line("[/NOTE]");
  }
  return out;
}

} // namespace song::import
