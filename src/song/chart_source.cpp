// Reading a `.sng` chart document into a ChartSource. Everything the loader
// needs is checked here: required entries, value counts, index ranges and
// finite numbers. A chart that fails a check is refused with a reason.

#include "song/song_chart.h"

#include "settings/data_file.h"

#include <cmath>
#include <string_view>

namespace song {
namespace {

std::string Describe(std::string_view what) { return std::string(what); }

const DataNode* TopEntry(const CDataFile& document, std::string_view key) {
  for (const DataNode& node : document.Sections()) {
    if (node.name == key && node.children.empty()) return &node;
  }
  return nullptr;
}

class SourceReader {
public:
  explicit SourceReader(const CDataFile& document) : document_(document) {}

  ChartLoadResult Read(ChartSource& out) {
    RequireText("BASE", out.backingFile);
    RequireText("GUITAR", out.guitarFile);
    RequireText("TRACK", out.title);
    RequireText("ARTIST", out.artist);
    if (const DataNode* clicks = Require("CLICKS", 1)) out.clicksPerBeat = EntryInt(clicks, 0, 0);
    if (const DataNode* sync = TopEntry(document_, "SYNCHADJUST")) {
      if (sync->values.empty()) Fail("<SYNCHADJUST> has no value");
      out.syncAdjust = Float(sync, 0);
    }
    if (const DataNode* timesig = Require("TIMESIG", 2)) {
      out.beatsPerMeasure = EntryInt(timesig, 0, 0);
      out.beatUnit = EntryInt(timesig, 1, 0);
    }
    for (const DataNode& node : document_.Sections()) {
      if (!error_.empty()) break;
      if (node.name == "TEMPO" && node.children.empty()) {
        if (!HasValues(node, 4)) continue;
        TempoEntry tempo;
        tempo.time = Float(&node, 0);
        tempo.speed = Float(&node, 1);
        tempo.tick = EntryInt(&node, 2, 0);
        tempo.bpm = Float(&node, 3);
        out.tempos.push_back(tempo);
      } else if (node.name == "STARPOWER" && node.children.empty()) {
        if (!HasValues(node, 3)) continue;
        ChartPhraseRecord phrase;
        phrase.difficulty = EntryInt(&node, 0, 0);
        phrase.start = Float(&node, 1);
        phrase.length = Float(&node, 2);
        if (phrase.difficulty < 0 || phrase.difficulty >= kDifficultyCount) {
          Fail("<STARPOWER> difficulty " + std::to_string(phrase.difficulty) + " is not 0 to 3");
        }
        out.phrases.push_back(phrase);
      } else if (node.name == "NOTE") {
        ReadNote(node, out);
      }
    }
    if (error_.empty() && out.tempos.empty()) Fail("the chart has no <TEMPO> entry");
    ChartLoadResult result;
    result.ok = error_.empty();
    result.error = error_;
    return result;
  }

private:
  void Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  bool HasValues(const DataNode& entry, std::size_t count) {
    if (entry.values.size() >= count) return true;
    Fail("<" + entry.name + "> has " + std::to_string(entry.values.size()) + " values, needs " + std::to_string(count));
    return false;
  }

  const DataNode* Require(std::string_view key, std::size_t values) {
    const DataNode* entry = TopEntry(document_, key);
    if (!entry) {
      Fail("missing <" + Describe(key) + "> entry");
      return nullptr;
    }
    return HasValues(*entry, values) ? entry : nullptr;
  }

  void RequireText(std::string_view key, std::string& out) {
    if (const DataNode* entry = Require(key, 1)) out = *EntryText(entry, 0);
  }

  float Float(const DataNode* entry, std::size_t index) {
    float value = EntryFloat(entry, index, 0.0f);
    if (!std::isfinite(value)) {
      Fail("<" + entry->name + "> value '" + entry->values[index] + "' is not a finite number");
      return 0.0f;
    }
    return value;
  }

  void ReadNote(const DataNode& section, ChartSource& out) {
    ChartNoteRecord note;
    auto value = [&](std::string_view key) -> const DataNode* {
      const DataNode* entry = CDataFile::FindEntry(section, key);
      if (entry && !HasValues(*entry, 1)) return nullptr;
      return entry;
    };
    note.difficulty = EntryInt(value("DIFFICULTY"), 0, 0);
    if (const DataNode* time = value("TIME")) note.time = Float(time, 0);
    if (const DataNode* duration = value("DURATION")) note.duration = Float(duration, 0);
    note.clickTime = EntryInt(value("CLICKTIME"), 0, 0);
    note.clickDuration = EntryInt(value("CLICKDURATION"), 0, 0);
    note.lane = EntryInt(value("TRACK"), 0, 0);
    if (note.difficulty < 0 || note.difficulty >= kDifficultyCount) {
      Fail("note DIFFICULTY " + std::to_string(note.difficulty) + " is not 0 to 3");
    } else if (note.lane < 0 || note.lane >= kLaneCount) {
      Fail("note TRACK " + std::to_string(note.lane) + " is not 0 to 4");
    }
    out.notes.push_back(note);
  }

  const CDataFile& document_;
  std::string error_;
};

} // namespace

ChartLoadResult ReadChartSource(const std::string& path, ChartSource& out) {
  out = ChartSource{};
  CDataFile document(path);
  if (!document.Opened()) {
    ChartLoadResult result;
    result.error = "cannot open chart " + path;
    return result;
  }
  return SourceReader(document).Read(out);
}

ChartLoadResult ParseChartSource(std::string_view text, ChartSource& out) {
  out = ChartSource{};
  CDataFile document = CDataFile::FromText(text);
  return SourceReader(document).Read(out);
}

} // namespace song
