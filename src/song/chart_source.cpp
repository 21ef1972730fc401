// Reading a `.sng` chart document into a ChartSource. Everything the loader
// needs is checked here: required entries, value counts, index ranges and
// finite numbers. A chart that fails a check is refused with a reason.
//
// The document has the data file grammar (settings/data_file.h). A chart
// holds tens of thousands of entries, so instead of building a CDataFile's
// tree of strings it is read in one piece and walked once, line by line,
// with views into that buffer; the grammar's rules are applied the same way
// and only what the chart uses is kept.

#include "song/song_chart.h"

#include "platform/file_system.h"
#include "settings/data_file.h"
#include "settings/text_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace song {
namespace {

// Charts beyond this are refused before anything is allocated for them.
constexpr std::size_t kMaxChartBytes = std::size_t{256} << 20;
constexpr char kComment = '#';

// Joins the parts of a message.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

bool IsDelimiter(char c) { return c == ':' || c == '\n' || c == '\t' || c == '\r'; }

// The next token of `line` from `pos` (advanced past it); empty at the end.
std::string_view NextToken(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && IsDelimiter(line[pos])) ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && !IsDelimiter(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

// strtod's reading of a value, as AtoF gives it. Plain decimals ("-12.375")
// take the allocation-free std::from_chars, which rounds them the same way;
// every other form goes through AtoF.
float ValueFloat(std::string_view text) {
  std::size_t pos = text.empty() || text[0] != '-' ? 0 : 1;
  const std::size_t intStart = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  bool plain = pos > intStart && pos - intStart <= 15;
  if (plain && pos < text.size() && text[pos] == '.') {
    const std::size_t fracStart = ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    plain = pos > fracStart && pos - fracStart <= 15;
  }
  if (plain && pos == text.size()) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) return static_cast<float>(value);
  }
  return AtoF(text);
}

// A node of the document as the chart reads it: its name, its first values
// (no chart entry reads more than four) and how many it has, and whether it
// is a section with something inside.
struct Node {
  std::string_view name;
  std::array<std::string_view, 4> values{};
  std::size_t valueCount = 0;
  bool hasChildren = false;
  bool present = false;
};

// The entries of a note section the chart reads, in the order they are read.
enum NoteKey {
  kNoteDifficulty,
  kNoteTime,
  kNoteDuration,
  kNoteClickTime,
  kNoteClickDuration,
  kNoteTrack,
  kNoteKeys
};
constexpr std::array<std::string_view, kNoteKeys> kNoteKeyNames = {"DIFFICULTY", "TIME",          "DURATION",
                                                                   "CLICKTIME",  "CLICKDURATION", "TRACK"};

// The top-level entries of the header, in the order they are checked.
enum HeaderKey {
  kBase,
  kGuitar,
  kTrack,
  kArtist,
  kClicks,
  kSyncAdjust,
  kTimesig,
  kHeaderKeys
};
constexpr std::array<std::string_view, kHeaderKeys> kHeaderKeyNames = {"BASE",   "GUITAR",      "TRACK",  "ARTIST",
                                                                       "CLICKS", "SYNCHADJUST", "TIMESIG"};

// Walks the document once. The grammar is that of DataFileBuilder: one line
// at a time, the first token deciding what the line is. Top-level nodes are
// read in file order as they end; for the header only the first top-level
// node of each name without children counts, and in a note section only the
// first child of each name.
class ChartReader {
public:
  ChartLoadResult Read(std::string_view text, ChartSource& out) {
    out_ = &out;
    while (!text.empty()) {
      std::size_t end = 0;
      while (end < text.size() && text[end] != '\n' && text[end] != '\0') ++end;
      std::string_view line = text.substr(0, end);
      text = end == text.size() ? std::string_view() : text.substr(end + 1);
      if (line.size() > CTextReader::kMaxLineLength) line = line.substr(0, CTextReader::kMaxLineLength);
      if (const std::size_t cut = line.find(kComment); cut != std::string_view::npos) line = line.substr(0, cut);
      Line(line);
    }
    // The end of the document closes every open section.
    if (depth_ > 1) TopLevel(section_);
    return Finish();
  }

private:
  void Line(std::string_view line) {
    std::size_t pos = 0;
    const std::string_view first = NextToken(line, pos);
    if (first.size() <= 2) return;
    if (first.front() == '<' && first.back() == '>') {
      if (skippedDepth_ > 0) return;
      Node entry;
      entry.present = true;
      entry.name = first.substr(1, first.size() - 2);
      for (std::string_view value = NextToken(line, pos); !value.empty(); value = NextToken(line, pos)) {
        if (entry.valueCount < entry.values.size()) entry.values[entry.valueCount] = value;
        ++entry.valueCount;
      }
      Child(entry);
      if (depth_ == 1) TopLevel(entry);
      return;
    }
    if (first.front() != '[' || first.back() != ']') return;
    const bool nested = depth_ > 1 || skippedDepth_ > 0;
    if (first[1] == '/' && nested) {
      if (skippedDepth_ > 0) {
        --skippedDepth_;
      } else {
        if (depth_ == 2) TopLevel(section_);
        --depth_;
      }
      return;
    }
    if (skippedDepth_ > 0 || depth_ > CDataFile::kMaxDepth) {
      ++skippedDepth_;
      return;
    }
    Node section;
    section.present = true;
    section.name = first.substr(1, first.size() - 2);
    Child(section);
    if (depth_ == 1) {
      section_ = section;
      noteFields_.fill(Node{});
    }
    ++depth_;
  }

  // A node added to the innermost open section.
  void Child(const Node& node) {
    if (depth_ != 2) return;
    section_.hasChildren = true;
    if (section_.name != "NOTE") return;
    for (std::size_t k = 0; k < kNoteKeys; ++k) {
      if (!noteFields_[k].present && node.name == kNoteKeyNames[k]) noteFields_[k] = node;
    }
  }

  // A complete top-level node, in file order.
  void TopLevel(const Node& node) {
    if (!node.hasChildren) {
      for (std::size_t k = 0; k < kHeaderKeys; ++k) {
        if (!header_[k].present && node.name == kHeaderKeyNames[k]) header_[k] = node;
      }
    }
    // Records are read up to the first refused one.
    if (!bodyError_.empty()) return;
    if (node.name == "TEMPO" && !node.hasChildren) {
      if (!HasValues(node, 4, bodyError_)) return;
      TempoEntry tempo;
      tempo.time = Float(node, 0, bodyError_);
      tempo.speed = Float(node, 1, bodyError_);
      tempo.tick = Int(node, 2);
      tempo.bpm = Float(node, 3, bodyError_);
      out_->tempos.push_back(tempo);
    } else if (node.name == "STARPOWER" && !node.hasChildren) {
      if (!HasValues(node, 3, bodyError_)) return;
      ChartPhraseRecord phrase;
      phrase.difficulty = Int(node, 0);
      phrase.start = Float(node, 1, bodyError_);
      phrase.length = Float(node, 2, bodyError_);
      if (phrase.difficulty < 0 || phrase.difficulty >= kDifficultyCount) {
        Fail(bodyError_, "<STARPOWER> difficulty " + std::to_string(phrase.difficulty) + " is not 0 to 3");
      }
      out_->phrases.push_back(phrase);
    } else if (node.name == "NOTE") {
      // An entry named NOTE is a note with nothing in it.
      if (!node.hasChildren) noteFields_.fill(Node{});
      ReadNote();
    }
  }

  void ReadNote() {
    ChartNoteRecord note;
    auto value = [&](NoteKey key) -> const Node* {
      const Node& entry = noteFields_[key];
      if (!entry.present || !HasValues(entry, 1, bodyError_)) return nullptr;
      return &entry;
    };
    if (const Node* difficulty = value(kNoteDifficulty)) note.difficulty = Int(*difficulty, 0);
    if (const Node* time = value(kNoteTime)) note.time = Float(*time, 0, bodyError_);
    if (const Node* duration = value(kNoteDuration)) note.duration = Float(*duration, 0, bodyError_);
    if (const Node* clickTime = value(kNoteClickTime)) note.clickTime = Int(*clickTime, 0);
    if (const Node* clickDuration = value(kNoteClickDuration)) note.clickDuration = Int(*clickDuration, 0);
    if (const Node* lane = value(kNoteTrack)) note.lane = Int(*lane, 0);
    if (note.difficulty < 0 || note.difficulty >= kDifficultyCount) {
      Fail(bodyError_, "note DIFFICULTY " + std::to_string(note.difficulty) + " is not 0 to 3");
    } else if (note.lane < 0 || note.lane >= kLaneCount) {
      Fail(bodyError_, "note TRACK " + std::to_string(note.lane) + " is not 0 to 4");
    }
    out_->notes.push_back(note);
  }

  // The header is checked before the records: its refusal comes first, and
  // then no record is read.
  ChartLoadResult Finish() {
    std::string error;
    ChartSource& out = *out_;
    RequireText(kBase, out.backingFile, error);
    RequireText(kGuitar, out.guitarFile, error);
    RequireText(kTrack, out.title, error);
    RequireText(kArtist, out.artist, error);
    if (const Node* clicks = Require(kClicks, 1, error)) out.clicksPerBeat = Int(*clicks, 0);
    if (const Node& sync = header_[kSyncAdjust]; sync.present) {
      if (sync.valueCount == 0) Fail(error, "<SYNCHADJUST> has no value");
      out.syncAdjust = Float(sync, 0, error);
    }
    if (const Node* timesig = Require(kTimesig, 2, error)) {
      out.beatsPerMeasure = Int(*timesig, 0);
      out.beatUnit = Int(*timesig, 1);
    }
    if (error.empty()) {
      error = bodyError_;
    } else {
      out.tempos.clear();
      out.phrases.clear();
      out.notes.clear();
    }
    if (error.empty() && out.tempos.empty()) error = "the chart has no <TEMPO> entry";
    ChartLoadResult result;
    result.ok = error.empty();
    result.error = std::move(error);
    return result;
  }

  static void Fail(std::string& error, std::string message) {
    if (error.empty()) error = std::move(message);
  }

  static bool HasValues(const Node& node, std::size_t count, std::string& error) {
    if (node.valueCount >= count) return true;
    Fail(error,
         Join({"<", node.name, "> has ", std::to_string(node.valueCount), " values, needs ", std::to_string(count)}));
    return false;
  }

  const Node* Require(HeaderKey key, std::size_t values, std::string& error) const {
    const Node& node = header_[key];
    if (!node.present) {
      Fail(error, Join({"missing <", kHeaderKeyNames[key], "> entry"}));
      return nullptr;
    }
    return HasValues(node, values, error) ? &node : nullptr;
  }

  void RequireText(HeaderKey key, std::string& out, std::string& error) const {
    if (const Node* node = Require(key, 1, error)) out = std::string(node->values[0]);
  }

  // Value `index` as an integer; 0 when missing.
  static int Int(const Node& node, std::size_t index) { return index < node.valueCount ? AtoI(node.values[index]) : 0; }

  // Value `index` as a finite float; 0 when missing, 0 and refused when not
  // finite.
  static float Float(const Node& node, std::size_t index, std::string& error) {
    if (index >= node.valueCount) return 0.0f;
    const std::string_view text = node.values[index];
    const float value = ValueFloat(text);
    if (!std::isfinite(value)) {
      Fail(error, Join({"<", node.name, "> value '", text, "' is not a finite number"}));
      return 0.0f;
    }
    return value;
  }

  ChartSource* out_ = nullptr;
  // Open sections counting the document itself: 1 at the top level.
  int depth_ = 1;
  int skippedDepth_ = 0;
  // The open top-level section and, for a note, its first child of each key.
  Node section_;
  std::array<Node, kNoteKeys> noteFields_{};
  std::array<Node, kHeaderKeys> header_{};
  std::string bodyError_;
};

} // namespace

ChartLoadResult ReadChartSource(const std::string& path, ChartSource& out) {
  out = ChartSource{};
  std::vector<std::uint8_t> bytes;
  // A directory opens like a file on Linux but reads nothing; it is no chart.
  if (platform::IsDirectory(path) || !platform::ReadFile(path, bytes, kMaxChartBytes)) {
    ChartLoadResult result;
    result.error = "cannot open chart " + path;
    return result;
  }
  return ChartReader().Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out);
}

ChartLoadResult ParseChartSource(std::string_view text, ChartSource& out) {
  out = ChartSource{};
  return ChartReader().Read(text, out);
}

} // namespace song
