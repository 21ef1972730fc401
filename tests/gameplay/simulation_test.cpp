#include "gameplay/simulation.h"

#include "settings/settings.h"
#include "support/chart_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

using nlohmann::json;

TEST(Simulation, AutoplayPlaysADenseChartPerfectly) {
  test::TempDir dir;
  const int noteCount = 600;
  test::ChartBuilder chart = test::DenseChart(noteCount);
  gameplay::SimulationOptions options;
  options.chartPath = dir.Write("dense.sng", chart.Text());
  options.autoplay = true;
  options.fps = 200;
  gameplay::SimulationResult result = gameplay::RunSimulation(options);
  ASSERT_TRUE(result.ok) << result.error;
  json out = json::parse(result.json);
  EXPECT_EQ(out["percent"], 100);
  // A chord is one streak step: the best streak is the number of chords and
  // single notes, all of them in one run.
  std::set<int> ticks;
  for (const test::ChartNoteSpec& note : chart.notes) ticks.insert(note.tick);
  EXPECT_EQ(out["bestStreak"], static_cast<int>(ticks.size()));
  EXPECT_EQ(out["streak"], out["bestStreak"]);
  EXPECT_EQ(out["notesHit"], noteCount);
  EXPECT_EQ(out["ended"], true);
  EXPECT_EQ(out["failed"], false);
  EXPECT_EQ(out["rock"], 200.0);
  int taps = 0;
  for (const auto& lane : out["notes"]) {
    for (const auto& note : lane) {
      EXPECT_EQ(note["hit"], true) << note.dump();
      EXPECT_EQ(note["missed"], false) << note.dump();
      taps += note["hitByTap"].get<bool>();
    }
  }
  EXPECT_GT(taps, 0);                                         // hammer-ons were tapped, not strummed
  EXPECT_GT(out["score"].get<long long>(), 50LL * noteCount); // multipliers, sustains and Star Power
}

TEST(Simulation, ScriptedRunIsRepeatableAndFollowsTheScript) {
  test::TempDir dir;
  test::ChartBuilder chart;
  // Green at 1 s, red at 2 s, yellow at 3 s; the script hits the first two
  // and strums the third with the wrong fret.
  chart.Note(960, 0).Note(1920, 1).Note(2880, 2);
  const std::string script =
      "# time action value\n"
      "0.9 green 1\n"
      "1.0 strumdown 1\n"
      "1.01 strumdown 0\n"
      "1.5 green 0   # let go\n"
      "1.9 red 1\n"
      "2.0 strumup 1\n"
      "2.02 strumup 0\n"
      "2.5 red 0\n"
      "2.9 blue 1\n"
      "3.0 strumdown 1\n"
      "3.05 strumdown 0\n";
  gameplay::SimulationOptions options;
  options.chartPath = dir.Write("song.sng", chart.Text());
  std::string error;
  ASSERT_TRUE(gameplay::ParseInputScript(script, options.script, error)) << error;
  options.log = true;
  gameplay::SimulationResult first = gameplay::RunSimulation(options);
  gameplay::SimulationResult second = gameplay::RunSimulation(options);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.json, second.json);
  json out = json::parse(first.json);
  EXPECT_EQ(out["notesHit"], 2);
  EXPECT_EQ(out["score"], 100);
  EXPECT_EQ(out["streak"], 0);
  EXPECT_EQ(out["bestStreak"], 2);
  EXPECT_EQ(out["percent"], 66);
  EXPECT_EQ(out["notes"][2][0]["missed"], true);
  EXPECT_FLOAT_EQ(out["rock"].get<float>(), 100.0f + 2.0f - 4.0f);
  // The log tells the hits and the miss with the frame's chart time.
  int hits = 0, misses = 0;
  for (const auto& entry : out["log"]) {
    if (entry["event"] == "hit") {
      ++hits;
      EXPECT_NEAR(entry["time"].get<double>(), entry["lane"] == 0 ? 1.0 : 2.0, 0.002);
    }
    misses += entry["event"] == "miss";
  }
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(misses, 1);
}

TEST(Simulation, ScriptParsing) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t events;
  };
  const Case cases[] = {
      {"", true, 0},
      {"# only a comment\n\n", true, 0},
      {"1.5 whammy -0.5\n0.5 start 1\n", true, 2},
      {"1.0 green\n", false, 0},
      {"1.0 purple 1\n", false, 0},
      {"x green 1\n", false, 0},
      {"1.0 green 1 extra\n", false, 0},
      {"nan green 1\n", false, 0},
  };
  for (const Case& c : cases) {
    std::vector<gameplay::ScriptEvent> events;
    std::string error;
    EXPECT_EQ(gameplay::ParseInputScript(c.text, events, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(events.size(), c.events) << c.text;
    } else {
      EXPECT_NE(error.find("line 1"), std::string::npos) << c.text;
    }
  }
  std::vector<gameplay::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(gameplay::ParseInputScript("1.5 whammy -0.5\n0.5 start 1\n", events, error));
  EXPECT_EQ(events[0].action, ACTION_START); // sorted by time
  EXPECT_FLOAT_EQ(events[1].value, -0.5f);
}

TEST(Simulation, RefusedChartIsAnError) {
  gameplay::SimulationOptions options;
  options.chartPath = "/nonexistent/song.sng";
  options.autoplay = true;
  gameplay::SimulationResult result = gameplay::RunSimulation(options);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("song.sng"), std::string::npos);
}

} // namespace

namespace {

using nlohmann::json;

TEST(Simulation, ScriptCanPauseAndResume) {
  test::TempDir dir;
  test::ChartBuilder chart;
  chart.Note(1920, 0);
  const std::string script =
      "0.5 start 1\n"
      "0.6 start 0\n" // taken in the pause, one per frame
      "0.7 start 1\n" // resumes
      "0.8 start 0\n"
      "1.9 green 1\n"
      "2.0 strumdown 1\n";
  gameplay::SimulationOptions options;
  options.chartPath = dir.Write("song.sng", chart.Text());
  options.fps = 100;
  options.log = true;
  std::string error;
  ASSERT_TRUE(gameplay::ParseInputScript(script, options.script, error)) << error;
  gameplay::SimulationResult result = gameplay::RunSimulation(options);
  ASSERT_TRUE(result.ok) << result.error;
  json out = json::parse(result.json);
  std::vector<std::string> events;
  for (const auto& entry : out["log"]) {
    if (entry["event"] == "pause" || entry["event"] == "resume") events.push_back(entry["event"]);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"pause", "resume"}));
  EXPECT_EQ(out["notesHit"], 1);
  EXPECT_EQ(out["ended"], true);
}

} // namespace
