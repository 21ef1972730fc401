// strumvale-tool inspect CHART.sng [--difficulty D]: the chart as the game
// loads it (times after the tick conversion, derived flags, beat lines), as
// one JSON object.

#include "command.h"
#include "json_output.h"

#include "audio/engine/system.h"
#include "base/path.h"
#include "gameplay/simulation.h"
#include "song/song_chart.h"

#include <cstdio>
#include <cstdlib>

namespace {

using tool::Json;
using tool::PrintJson;

// Chooses by case-insensitive extension only; the first bytes are not examined.
bool AcceptsChart(const std::string& path, std::span<const std::uint8_t>) {
  return base::LowerExtension(path) == ".sng";
}

// hopoSource points into the note list of its own lane. It is written as [lane, index], where the
// index comes from pointer subtraction against that list, so it is meaningful only while the
// source note lies in chart.Notes(difficulty, lane).
Json NoteJson(const song::SongChart& chart, const song::ChartNote& note, int difficulty) {
  Json source = nullptr;
  if (const song::ChartNote* from = note.hopoSource) {
    auto list = chart.Notes(difficulty, from->lane);
    source = Json::array({from->lane, static_cast<int>(from - list.data())});
  }
  // A negative phrase index is written as JSON null.
  const int phrase = chart.PhraseIndex(note.phrase, difficulty);
  return Json{{"tick", note.tick},
              {"time", note.time},
              {"duration", note.duration},
              {"tickDuration", note.tickDuration},
              {"isHopo", note.isHopo},
              {"hopoSource", source},
              {"lastOfPhrase", note.lastOfPhrase},
              {"phrase", phrase >= 0 ? Json(phrase) : Json(nullptr)}};
}

// The default is 3; ParseDifficulty accepts 0-3 or a difficulty name, and anything else exits with
// 2.
int InspectChart(const std::string& path, const tool::Args& options) {
  int requested = 3;
  if (!gameplay::ParseDifficulty(tool::OptionValue(options, "--difficulty", "3"), requested)) {
    std::fprintf(stderr, "strumvale-tool: --difficulty must be 0-3 or easy, medium, hard, expert\n");
    return 2;
  }
  // The backing length comes from the audio, opened without playing it.
  std::unique_ptr<audio::engine::System> audio;
  // If the engine cannot be created or initialised, `audio` ends up empty and Load receives
  // nullptr.
  if (audio::engine::System::Create(audio) == audio::engine::Result::Ok) {
    audio::engine::InitOptions init;
    init.output = audio::engine::OutputType::Silent;
    if (audio->Init(4, init) != audio::engine::Result::Ok) audio.reset();
  }
  song::SongChart chart;
  // `loaded` tests true on success and carries the error text otherwise (exit code 1).
  song::ChartLoadResult loaded = chart.Load(path, requested, audio.get());
  if (!loaded) {
    std::fprintf(stderr, "strumvale-tool: %s: %s\n", path.c_str(), loaded.error.c_str());
    return 1;
  }
  Json out;
  out["title"] = chart.Title();
  out["artist"] = chart.Artist();
  out["clicksPerBeat"] = chart.ClicksPerBeat();
  out["beatsPerMeasure"] = chart.BeatsPerMeasure();
  out["beatUnit"] = chart.BeatUnit();
  out["syncAdjust"] = chart.SyncAdjust();
  out["lengthSeconds"] = chart.LengthSeconds();
  out["difficulty"] = chart.Difficulty();
  // Per-difficulty arrays, index d for difficulty d.
  Json counts = Json::array(), scores = Json::array();
  for (int d = 0; d < song::kDifficultyCount; ++d) {
    counts.push_back(chart.NoteCount(d));
    scores.push_back(chart.BaseScore(d));
  }
  out["noteCount"] = counts;
  out["baseScore"] = scores;
  Json tempo = Json::array();
  for (const song::TempoEntry& entry : chart.Tempos()) {
    tempo.push_back({{"time", entry.time}, {"speed", entry.speed}, {"tick", entry.tick}, {"bpm", entry.bpm}});
  }
  out["tempo"] = tempo;
  Json phrases = Json::array();
  for (int d = 0; d < song::kDifficultyCount; ++d) {
    Json list = Json::array();
    for (const song::StarPowerPhrase& phrase : chart.Phrases(d)) {
      list.push_back({{"start", phrase.start}, {"length", phrase.length}});
    }
    phrases.push_back(std::move(list));
  }
  out["phrases"] = phrases;
  Json lines = Json::array();
  for (const song::BeatLine& line : chart.BeatLines()) lines.push_back({{"time", line.time}, {"kind", line.kind}});
  out["beatLines"] = lines;
  Json notes = Json::array();
  // Notes are nested as [difficulty][lane][note], each note in the shape NoteJson gives.
  for (int d = 0; d < song::kDifficultyCount; ++d) {
    Json byLane = Json::array();
    for (int lane = 0; lane < song::kLaneCount; ++lane) {
      Json list = Json::array();
      for (const song::ChartNote& note : chart.Notes(d, lane)) list.push_back(NoteJson(chart, note, d));
      byLane.push_back(std::move(list));
    }
    notes.push_back(std::move(byLane));
  }
  out["notes"] = notes;
  // Titles read from a file may hold any bytes; replace what is not UTF-8.
  PrintJson(out, -1);
  return 0;
}

// The description is what `inspect` lists; the --difficulty flag is read from the options passed
// to InspectChart.
tool::InspectorRegistrar registrar({"song charts (.sng; --difficulty D)", AcceptsChart, InspectChart});

} // namespace
