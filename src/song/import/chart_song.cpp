// notes.chart to ImportedSong. The file is a list of sections:
//
//   [Name]
//   {
//     key = value
//   }
//
// [Song] holds "Resolution", "Offset" (seconds), "Name" and "Artist";
// [SyncTrack] holds "tick = B bpm*1000" and "tick = TS numerator [power of
// two of the denominator]"; [EasySingle] .. [ExpertSingle] hold the guitar
// as "tick = N fret length" (frets 0-4 lanes, 5 forced, 6 tap, 7 open) and
// "tick = S 2 length" (Star Power). Other instruments and unknown sections
// are skipped and reported; a line that breaks the structure is refused with
// its line number.

#include "song/import/song_readers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace song::import {
namespace {

// The order of these prefixes sets the difficulty index, so Classify maps a name such as
// "ExpertSingle" to difficulty 3 and "EasyDrums" to difficulty 0.
constexpr std::array<std::string_view, kImportDifficulties> kDifficultyNames = {"Easy", "Medium", "Hard", "Expert"};
// Only these suffixes are recognised after a difficulty prefix. A name with a known prefix but
// another suffix is not classified, so ReadChartSong reports it as an unknown section rather than
// as another instrument.
constexpr std::string_view kInstruments[] = {"Single",   "DoubleGuitar", "DoubleBass", "DoubleRhythm", "Drums",
                                             "Keyboard", "GHLGuitar",    "GHLBass",    "GHLRhythm",    "GHLCoop"};
constexpr int kForcedFret = 5;
constexpr int kTapFret = 6;
constexpr int kOpenFret = 7;
constexpr int kStarPowerKind = 2;
// Used when [Song] has no Resolution entry. ReadChartSong sets it before reading the sections, so
// a Resolution entry overrides it.
constexpr int kDefaultResolution = 192;

// Carriage returns are stripped along with blanks because lines are split on '\n' alone, so files
// with CRLF line endings read the same as LF files.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Removes one pair of quotes only when the text both starts and ends with one. A lone leading
// quote stays, and nothing inside the quotes is unescaped.
std::string Unquote(std::string_view text) {
  text = Trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// The whole text must be a number. Empty text, trailing characters such as "12x", and values
// beyond int64 all give nullopt, because from_chars then stops early or reports an error.
std::optional<std::int64_t> Integer(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Runs of spaces and tabs count as one separator and no empty words are produced, so "N  3   0"
// gives {"N", "3", "0"}.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Which difficulty (0..3) and instrument a section name stands for.
struct SectionKind {
  int difficulty = -1;
  std::string_view instrument;
};
// The part after the prefix must equal an instrument name exactly, so "ExpertSingleX" is not
// matched. When nothing matches, the default -1 difficulty and empty instrument come back.
SectionKind Classify(std::string_view name) {
  for (int d = 0; d < kImportDifficulties; ++d) {
    const std::string_view prefix = kDifficultyNames[static_cast<std::size_t>(d)];
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    for (std::string_view instrument : kInstruments) {
      if (rest == instrument) return {d, instrument};
    }
  }
  return {};
}

// key and value view the text given to ReadChartSong, so entries are valid only while that text
// lives. Section names, by contrast, are copied.
struct Entry {
  std::size_t line = 0;
  std::string_view key;
  std::string_view value;
};
struct Section {
  std::string name;
  std::size_t line = 0;
  std::vector<Entry> entries;
};

ReadResult Failure(std::size_t line, const std::string& what) {
  return ReadResult::Failure("line " + std::to_string(line) + ": " + what);
}

// A three-state scan: a [Name] header, then a line holding only '{', then key = value lines until
// '}'. Blank lines are skipped in every state, but they still count toward the line numbers used
// in errors.
ReadResult SplitSections(std::string_view text, std::vector<Section>& sections) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  enum class Expect {
    Header,
    Open,
    Body
  } expect = Expect::Header;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = Trim(text.substr(0, newline));
    // A final line without '\n' gives npos, so the whole rest is taken as the line and the loop
    // then ends.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    ++lineNumber;
    if (line.empty()) continue;
    switch (expect) {
      case Expect::Header:
        // A name is required, so "[]" is refused. The front and back reads are safe because empty
        // lines were already skipped.
        if (line.front() != '[' || line.back() != ']' || line.size() < 3) {
          return Failure(lineNumber, "expected a [Section] header, found '" + std::string(line.substr(0, 40)) + "'");
        }
        sections.push_back({std::string(line.substr(1, line.size() - 2)), lineNumber, {}});
        expect = Expect::Open;
        break;
      case Expect::Open:
        if (line != "{") return Failure(lineNumber, "expected '{' after [" + sections.back().name + "]");
        expect = Expect::Body;
        break;
      case Expect::Body: {
        if (line == "}") {
          expect = Expect::Header;
          break;
        }
        // Only the first '=' splits the line, so a value such as Name = "A=B" keeps its own '='.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
          return Failure(lineNumber, "expected 'key = value' in [" + sections.back().name + "]");
        }
        sections.back().entries.push_back({lineNumber, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
        break;
      }
    }
  }
  // Ending in the Open or Body state means the last header's section was never closed. sections is
  // non-empty here because those states are entered only after a header was pushed.
  if (expect != Expect::Header) return Failure(lineNumber, "[" + sections.back().name + "] is not closed with '}'");
  return ReadResult::Success();
}

// Keys other than these four are ignored, and a repeated key overwrites the earlier value.
ReadResult ReadSongSection(const Section& section, ImportedSong& out) {
  for (const Entry& entry : section.entries) {
    if (entry.key == "Resolution") {
      auto value = Integer(Unquote(entry.value));
      if (!value || *value <= 0 || *value > 1000000) return Failure(entry.line, "Resolution must be a positive number");
      out.resolution = static_cast<int>(*value);
    } else if (entry.key == "Offset") {
      const std::string value = Unquote(entry.value);
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      // Refused when no number can be read, when the number is infinite or NaN, or when it is more
      // than an hour either way.
      if (end == value.c_str() || !std::isfinite(seconds) || std::abs(seconds) > 3600.0) {
        return Failure(entry.line, "Offset must be a number of seconds");
      }
      out.offsetSeconds = seconds;
    } else if (entry.key == "Name") {
      out.title = Unquote(entry.value);
    } else if (entry.key == "Artist") {
      out.artist = Unquote(entry.value);
    }
  }
  return ReadResult::Success();
}

// Every entry needs a non-negative tick and at least one word, even the event kinds that are then
// ignored.
ReadResult ReadSyncTrack(const Section& section, ImportedSong& out) {
  for (const Entry& entry : section.entries) {
    auto tick = Integer(entry.key);
    const auto words = Words(entry.value);
    if (!tick || *tick < 0 || words.empty()) return Failure(entry.line, "expected 'tick = EVENT value'");
    if (words[0] == "B") {
      auto milliBpm = words.size() >= 2 ? Integer(words[1]) : std::nullopt;
      if (!milliBpm || *milliBpm <= 0) return Failure(entry.line, "a tempo (B) needs a positive value");
      // B gives beats per minute times 1000, so microseconds per beat is 60e9 / value. For
      // example, 120000 (120 bpm) gives 500000.
      out.tempos.push_back({*tick, 60.0e9 / static_cast<double>(*milliBpm)});
    } else if (words[0] == "TS") {
      auto numerator = words.size() >= 2 ? Integer(words[1]) : std::nullopt;
      // With no third word the power defaults to 2, a denominator of 4. Powers 0..6 allow
      // denominators 1..64, so "TS 6 3" means 6/8 and the shift cannot overflow.
      auto power = words.size() >= 3 ? Integer(words[2]) : std::optional<std::int64_t>(2);
      if (!numerator || *numerator <= 0 || *numerator > 64 || !power || *power < 0 || *power > 6) {
        return Failure(entry.line, "a time signature (TS) needs a numerator and a power of two");
      }
      out.timeSignatures.push_back({*tick, static_cast<int>(*numerator), 1 << *power});
    }
    // Anchors (A) only help editors place tempos; the tempos say it all.
  }
  return ReadResult::Success();
}

struct DifficultyCounts {
  std::size_t openNotes = 0;
  std::size_t otherEvents = 0;
};

// Lane notes (0-4) are stored as read. Forced (5) and tap (6) markers are only collected as ticks
// and applied after the loop, so they work whatever their line order relative to the notes. Open
// notes and unknown kinds are only counted.
ReadResult ReadNotes(const Section& section, int difficulty, ImportedSong& out, DifficultyCounts& counts) {
  auto& notes = out.notes[static_cast<std::size_t>(difficulty)];
  std::vector<std::int64_t> forced, taps;
  for (const Entry& entry : section.entries) {
    auto tick = Integer(entry.key);
    const auto words = Words(entry.value);
    if (!tick || *tick < 0 || words.empty()) return Failure(entry.line, "expected 'tick = EVENT values'");
    if (words[0] == "N" || words[0] == "S") {
      auto kind = words.size() >= 3 ? Integer(words[1]) : std::nullopt;
      auto length = words.size() >= 3 ? Integer(words[2]) : std::nullopt;
      if (!kind || !length || *length < 0)
        return Failure(entry.line, "expected '" + std::string(words[0]) + " number length'");
      if (words[0] == "S") {
        if (*kind == kStarPowerKind) {
          out.phrases[static_cast<std::size_t>(difficulty)].push_back({*tick, *length});
        } else {
          ++counts.otherEvents;
        }
      } else if (*kind >= 0 && *kind < kImportLanes) {
        notes.push_back({*tick, *length, static_cast<int>(*kind), NoteForce::None, false});
      } else if (*kind == kForcedFret) {
        forced.push_back(*tick);
      } else if (*kind == kTapFret) {
        taps.push_back(*tick);
      } else if (*kind == kOpenFret) {
        ++counts.openNotes;
      } else {
        ++counts.otherEvents;
      }
    } else {
      ++counts.otherEvents; // text events (E) and anything newer
    }
  }
  // Orders notes by tick, then lane. The sort is stable, so two notes with the same tick and lane
  // keep their file order.
  std::stable_sort(notes.begin(), notes.end(), [](const SourceNote& a, const SourceNote& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.lane < b.lane;
  });
  std::sort(forced.begin(), forced.end());
  std::sort(taps.begin(), taps.end());
  for (SourceNote& note : notes) {
    // A marker applies to every lane note at its tick. A marker at a tick with no lane note has no
    // effect.
    if (std::binary_search(forced.begin(), forced.end(), note.tick)) note.force = NoteForce::Flip;
    note.tap = std::binary_search(taps.begin(), taps.end(), note.tick);
  }
  return ReadResult::Success();
}

} // namespace

// Each failure path resets out, so a caller never keeps a partly read song.
ReadResult ReadChartSong(std::string_view text, ImportedSong& out) {
  out = ImportedSong{};
  std::vector<Section> sections;
  ReadResult split = SplitSections(text, sections);
  if (!split) return split;
  out.resolution = kDefaultResolution;
  bool sawSong = false;
  // Guitar is [..Single]; a file without it may carry its guitar as
  // [..DoubleGuitar].
  const bool hasSingle = std::any_of(sections.begin(), sections.end(),
                                     [](const Section& s) { return Classify(s.name).instrument == "Single"; });
  const std::string_view guitar = hasSingle ? "Single" : "DoubleGuitar";
  std::array<DifficultyCounts, kImportDifficulties> counts{};
  for (const Section& section : sections) {
    ReadResult read = ReadResult::Success();
    const SectionKind kind = Classify(section.name);
    // Section names are compared exactly, so letter case matters.
    if (section.name == "Song") {
      sawSong = true;
      read = ReadSongSection(section, out);
    } else if (section.name == "SyncTrack") {
      read = ReadSyncTrack(section, out);
    } else if (section.name == "Events") {
      // Skipped without adding a line to skipped.
      continue; // sections and lyrics for other games' displays
    } else if (kind.difficulty >= 0 && kind.instrument == guitar) {
      read = ReadNotes(section, kind.difficulty, out, counts[static_cast<std::size_t>(kind.difficulty)]);
    } else if (kind.difficulty >= 0) {
      out.skipped.push_back("skipped [" + section.name + "] (not the guitar part)");
    } else {
      out.skipped.push_back("skipped unknown section [" + section.name + "] at line " + std::to_string(section.line));
    }
    if (!read) {
      out = ImportedSong{};
      return read;
    }
  }
  // [Song] is required even though each of its keys is optional.
  if (!sawSong) {
    out = ImportedSong{};
    return ReadResult::Failure("no [Song] section");
  }
  for (int d = 0; d < kImportDifficulties; ++d) {
    const DifficultyCounts& c = counts[static_cast<std::size_t>(d)];
    const std::string name(kDifficultyNames[static_cast<std::size_t>(d)]);
    if (c.openNotes > 0) out.skipped.push_back(name + ": skipped " + std::to_string(c.openNotes) + " open notes");
    if (c.otherEvents > 0) {
      out.skipped.push_back(name + ": skipped " + std::to_string(c.otherEvents) +
                            " events other than notes and Star Power");
    }
  }
  // Stable sorts keep events that share a tick in file order, so the later line still comes later.
  std::stable_sort(out.tempos.begin(), out.tempos.end(),
                   [](const SourceTempo& a, const SourceTempo& b) { return a.tick < b.tick; });
  std::stable_sort(out.timeSignatures.begin(), out.timeSignatures.end(),
                   [](const SourceTimeSignature& a, const SourceTimeSignature& b) { return a.tick < b.tick; });
  return ReadResult::Success();
}

} // namespace song::import
