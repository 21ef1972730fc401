/*
 * Runs whole songs through RunSimulation, which loads the chart file named in SimulationOptions
 * and plays it without a window, driven by autoplay or by a time-sorted script from
 * ParseInputScript. It returns the totals, every note's outcome and, when asked, a per-frame log.
 * The tests cover a perfect autoplay run, the repeatability and faithfulness of a scripted run,
 * the script and difficulty parsers, a missing chart, and pausing from a script.
 */
#include "gameplay/simulation.h"

#include "settings/settings.h"
#include "support/chart_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using gameplay::LogEvent;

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
  EXPECT_EQ(result.percent, 100);
  // A chord is one streak step: the best streak is the number of chords and
  // single notes, all of them in one run.
  std::set<int> ticks;
  // Notes sharing a tick form one chord and one streak step, so the distinct ticks count the steps
  // of an unbroken run.
  for (const test::ChartNoteSpec& note : chart.notes) ticks.insert(note.tick);
  EXPECT_EQ(result.bestStreak, static_cast<int>(ticks.size()));
  EXPECT_EQ(result.streak, result.bestStreak);
  EXPECT_EQ(result.notesHit, noteCount);
  EXPECT_TRUE(result.ended);
  EXPECT_FALSE(result.failed);
  // A perfect run ends with the rock meter at its 200 clamp.
  EXPECT_EQ(result.rock, 200.0f);
  int taps = 0, notes = 0;
  for (const auto& lane : result.notes) {
    for (const gameplay::SimulatedNote& note : lane) {
      EXPECT_TRUE(note.hit) << note.tick;
      EXPECT_FALSE(note.missed) << note.tick;
      taps += note.hitByTap;
      ++notes;
    }
  }
  EXPECT_EQ(notes, noteCount);
  EXPECT_TRUE(result.log.empty());           // not asked for
  EXPECT_GT(taps, 0);                        // hammer-ons were tapped, not strummed
  EXPECT_GT(result.score, 50LL * noteCount); // multipliers, sustains and Star Power
}

TEST(Simulation, ScriptedRunIsRepeatableAndFollowsTheScript) {
  test::TempDir dir;
  test::ChartBuilder chart;
  // Green at 1 s, red at 2 s, yellow at 3 s; the script hits the first two
  // and strums the third with the wrong fret.
  chart.Note(960, 0).Note(1920, 1).Note(2880, 2);
  // The first two strums land on their notes' seconds; the third is made with blue held over a
  // yellow note, so it misses. Red is hit with strum up, so strum up counts as a strum as well as
  // strum down.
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
  // Two runs with the same options must agree frame by frame, in score and in every log entry.
  gameplay::SimulationResult first = gameplay::RunSimulation(options);
  gameplay::SimulationResult second = gameplay::RunSimulation(options);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.score, second.score);
  ASSERT_EQ(first.log.size(), second.log.size());
  for (std::size_t i = 0; i < first.log.size(); ++i) {
    EXPECT_EQ(first.log[i].frame, second.log[i].frame) << i;
    EXPECT_EQ(first.log[i].event, second.log[i].event) << i;
    EXPECT_EQ(first.log[i].value, second.log[i].value) << i;
  }
  const gameplay::SimulationResult& out = first;
  // Two hits at x1 score 50 each; the wrong-fret strum misses yellow, ending the streak at 0 after
  // a best of 2; 2 of 3 notes is 66 percent, and rock is 100 + 1 + 1 - 4.
  EXPECT_EQ(out.notesHit, 2);
  EXPECT_EQ(out.score, 100);
  EXPECT_EQ(out.streak, 0);
  EXPECT_EQ(out.bestStreak, 2);
  EXPECT_EQ(out.percent, 66);
  // Lane 2 is yellow, the one missed note.
  ASSERT_EQ(out.notes[2].size(), 1u);
  EXPECT_TRUE(out.notes[2][0].missed);
  EXPECT_FLOAT_EQ(out.rock, 100.0f + 2.0f - 4.0f);
  // The log tells the hits and the miss with the frame's chart time, and the
  // rock meter's changes.
  int hits = 0, misses = 0, rockChanges = 0;
  for (const gameplay::LogEntry& entry : out.log) {
    if (entry.event == LogEvent::Hit) {
      ++hits;
      // Hits are logged at their frame's chart time, within 2 ms of the strum's second.
      EXPECT_NEAR(entry.time, entry.lane == 0 ? 1.0 : 2.0, 0.002);
    }
    misses += entry.event == LogEvent::Miss;
    if (entry.event == LogEvent::Rock) {
      ++rockChanges;
      EXPECT_GT(entry.frame, 0);
    }
  }
  EXPECT_EQ(rockChanges, 3); // two hits and the miss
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
      {"2.1 starpower 1e80\n", false, 0}, // finite as a double, not as a float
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
  // Events come back sorted by time, so start at 0.5 s comes before whammy at 1.5 s; the negative
  // value is kept.
  ASSERT_TRUE(gameplay::ParseInputScript("1.5 whammy -0.5\n0.5 start 1\n", events, error));
  EXPECT_EQ(events[0].action, ACTION_START); // sorted by time
  EXPECT_FLOAT_EQ(events[1].value, -0.5f);
}

TEST(Simulation, DifficultyNamesAndNumbers) {
  struct Case {
    const char* text;
    int expected; // -1: refused
  };
  // Only the digits 0 to 3 or the four names match, the names also in upper or mixed case;
  // out-of-range numbers, leading zeros, stray characters or spaces, and partial names are
  // refused.
  const Case cases[] = {
      {"0", 0},      {"1", 1},      {"2", 2},        {"3", 3},    {"easy", 0}, {"medium", 1},   {"hard", 2},
      {"expert", 3}, {"EXPERT", 3}, {"Hard", 2},     {"4", -1},   {"-1", -1},  {"", -1},        {"03", -1},
      {"3x", -1},    {" 3", -1},    {"experts", -1}, {"exp", -1}, {"x", -1},   {"expert ", -1},
  };
  for (const Case& c : cases) {
    // 99 marks the output as untouched: a refused text must leave it as it was.
    int out = 99;
    const bool ok = gameplay::ParseDifficulty(c.text, out);
    EXPECT_EQ(ok, c.expected >= 0) << '"' << c.text << '"';
    EXPECT_EQ(out, ok ? c.expected : 99) << '"' << c.text << '"';
  }
}

TEST(Simulation, RefusedChartIsAnError) {
  gameplay::SimulationOptions options;
  // The chart cannot be read, so the run fails with an error naming the file.
  options.chartPath = "/nonexistent/song.sng";
  options.autoplay = true;
  gameplay::SimulationResult result = gameplay::RunSimulation(options);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("song.sng"), std::string::npos);
}

} // namespace

namespace {

using gameplay::LogEvent;

TEST(Simulation, ScriptCanPauseAndResume) {
  test::TempDir dir;
  test::ChartBuilder chart;
  chart.Note(1920, 0);
  // At 100 fps, pressing start at 0.5 s pauses; the release at 0.6 s is read while paused, and the
  // press at 0.7 s resumes, so the green note at 2.0 s is still hit.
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
  std::vector<LogEvent> events;
  for (const gameplay::LogEntry& entry : result.log) {
    if (entry.event == LogEvent::Pause || entry.event == LogEvent::Resume) events.push_back(entry.event);
  }
  // Exactly one pause, then one resume: a held button repeats neither.
  EXPECT_EQ(events, (std::vector<LogEvent>{LogEvent::Pause, LogEvent::Resume}));
  EXPECT_EQ(result.notesHit, 1);
  EXPECT_TRUE(result.ended);
}

} // namespace
