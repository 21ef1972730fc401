#include "play_harness.h"

#include <gtest/gtest.h>

namespace {

using test::ChartBuilder;
using test::PlayHarness;

// 480 ticks per beat at 120 bpm: tick 960 is 1.0 s.
struct StrumCase {
  const char* name;
  std::vector<std::pair<int, int>> notes; // tick, lane
  float now;
  std::vector<int> held;
  std::vector<int> graceOnly; // released less than 0.1 s ago
  bool starPower;
  int expectedHits;
  int expectedMissedNotes;
  float rockChange;
};

TEST(JudgeStrum, MatchesFretsAgainstTheNotesInTheWindow) {
  const StrumCase cases[] = {
      {"single yellow, frets below held", {{960, 2}}, 1.0f, {0, 1, 2}, {}, false, 1, 0, +1},
      {"single yellow, blue held", {{960, 2}}, 1.0f, {2, 3}, {}, false, 0, 1, -4},
      {"single yellow, not held", {{960, 2}}, 1.0f, {}, {}, false, 0, 1, -4},
      {"chord, one fret short", {{960, 0}, {960, 1}}, 1.0f, {0}, {}, false, 0, 2, -4},
      {"chord, one fret extra", {{960, 0}, {960, 1}}, 1.0f, {0, 1, 2}, {}, false, 0, 2, -4},
      {"chord, exact", {{960, 0}, {960, 1}}, 1.0f, {0, 1}, {}, false, 2, 0, +1},
      {"0.15 s early", {{960, 0}}, 0.85f, {0}, {}, false, 1, 0, +1},
      {"0.15 s late", {{960, 0}}, 1.15f, {0}, {}, false, 1, 0, +1},
      {"0.16 s early is an over-strum", {{960, 0}}, 0.84f, {0}, {}, false, 0, 0, -4},
      {"released within the grace", {{960, 2}}, 1.0f, {}, {2}, false, 1, 0, +1},
      {"miss under Star Power", {{960, 2}}, 1.0f, {4}, {}, true, 0, 1, -1},
      {"hit under Star Power", {{960, 2}}, 1.0f, {2}, {}, true, 1, 0, +4},
      {"late chord note dropped", {{960, 0}, {1000, 3}}, 1.0f, {0}, {}, false, 1, 0, +1},
      {"chord spread of 30 ticks", {{960, 0}, {990, 3}}, 1.0f, {0}, {}, false, 0, 2, -4},
  };
  for (const StrumCase& c : cases) {
    PlayHarness h;
    ChartBuilder b;
    for (auto [tick, lane] : c.notes) b.Note(tick, lane);
    h.Start(b);
    h.At(c.now);
    h.HoldAndRelease(c.held, c.graceOnly);
    h.screen->MutablePerf().starPowerActive = c.starPower;
    h.screen->JudgeStrum();
    int hits = 0, missed = 0;
    for (int lane = 0; lane < gameplay::kLanes; ++lane) {
      for (const song::ChartNote& n : h.screen->Chart()->Notes(3, lane)) {
        hits += n.hit;
        missed += n.missed;
      }
    }
    EXPECT_EQ(hits, c.expectedHits) << c.name;
    EXPECT_EQ(missed, c.expectedMissedNotes) << c.name;
    EXPECT_FLOAT_EQ(h.Perf().rock - 100.0f, c.rockChange) << c.name;
    EXPECT_EQ(h.Perf().streak, c.expectedHits > 0 ? 1 : 0) << c.name;
    EXPECT_EQ(h.recorder.SoundCount(gameplay::SOUND_MISS) > 0, c.expectedHits == 0) << c.name;
  }
}

TEST(JudgeStrum, NoteAboveARequiredSustainCannotBeStrummed) {
  PlayHarness h;
  ChartBuilder b;
  b.Note(0, 0, 1920).Note(960, 2); // green sustain 0..2 s, yellow at 1 s
  h.Start(b);
  h.NoteAt(0).hit = true;
  h.At(1.0f);
  h.Hold({0, 2});
  h.screen->JudgeStrum();
  EXPECT_TRUE(h.NoteAt(2).missed);
  EXPECT_TRUE(h.NoteAt(0).missed); // the held sustain goes with it
  EXPECT_FLOAT_EQ(h.Perf().rock, 96.0f);

  // In the sustain's last 0.2 s it no longer holds the strum back.
  PlayHarness late;
  ChartBuilder b2;
  b2.Note(0, 0, 1056).Note(960, 2); // sustain ends at 1.1 s
  late.Start(b2);
  late.NoteAt(0).hit = true;
  late.At(1.0f);
  late.Hold({0, 2});
  late.screen->JudgeStrum();
  EXPECT_TRUE(late.NoteAt(2).hit);
  EXPECT_FALSE(late.NoteAt(0).missed);
}

TEST(JudgeStrum, StrummingATappedNoteScoresOnlyTheStreak) {
  PlayHarness h;
  ChartBuilder b;
  b.Note(960, 0).Note(1080, 1); // red is a hammer-on from green
  h.Start(b);
  h.NoteAt(0).hit = true;
  h.At(1.125f);
  h.Hold({1});
  h.screen->JudgeFretChange();
  EXPECT_TRUE(h.NoteAt(1).hit);
  EXPECT_TRUE(h.NoteAt(1).hitByTap);
  EXPECT_FLOAT_EQ(h.Perf().score, 50.0f);
  h.screen->JudgeStrum();
  EXPECT_FLOAT_EQ(h.Perf().score, 50.0f);
  EXPECT_EQ(h.Perf().streak, 2);
  EXPECT_EQ(h.Perf().notesHit, 1);
  EXPECT_FALSE(h.NoteAt(1).hitByTap);
  // Strummed once, it is no longer a candidate: a second strum over-strums.
  h.screen->JudgeStrum();
  EXPECT_EQ(h.Perf().streak, 0);
  EXPECT_FALSE(h.NoteAt(1).missed);
}

TEST(JudgeFretChange, HammerOnsAndPullOffs) {
  struct Case {
    const char* name;
    int sourceLane, tapLane;
    bool sourceHit, sourceMissed;
    std::vector<int> held;
    bool tapped;
  };
  const Case cases[] = {
      {"hammer-on", 0, 2, true, false, {2}, true},
      {"hammer-on with lower frets held", 0, 2, true, false, {0, 2}, true},
      {"pull-off to a lower lane", 3, 1, true, false, {1}, true},
      {"source missed", 0, 2, true, true, {2}, false},
      {"source not played", 0, 2, false, false, {2}, false},
      {"higher fret held", 0, 2, true, false, {2, 4}, false},
      {"fret not active", 0, 2, true, false, {0}, false},
  };
  for (const Case& c : cases) {
    PlayHarness h;
    ChartBuilder b;
    b.Note(960, c.sourceLane).Note(1080, c.tapLane);
    h.Start(b);
    song::ChartNote& source = h.NoteAt(c.sourceLane);
    source.hit = c.sourceHit;
    source.missed = c.sourceMissed;
    ASSERT_TRUE(h.NoteAt(c.tapLane).isHopo) << c.name;
    h.At(1.125f);
    h.Hold(c.held);
    h.screen->JudgeFretChange();
    EXPECT_EQ(h.NoteAt(c.tapLane).hit, c.tapped) << c.name;
    EXPECT_FALSE(h.NoteAt(c.tapLane).missed) << c.name; // a fret change never misses
    EXPECT_FLOAT_EQ(h.Perf().rock, c.tapped ? 101.0f : 100.0f) << c.name;
  }
}

TEST(JudgeFretChange, ReleasingAFretPullsOffThroughTheFrame) {
  PlayHarness h;
  ChartBuilder b;
  b.Note(960, 3).Note(1080, 1);
  h.Start(b);
  h.NoteAt(3).hit = true;
  h.At(1.12f);
  h.Frets({1, 3});
  h.Frame(0.001f); // both held: red not tappable while blue is held
  EXPECT_FALSE(h.NoteAt(1).hit);
  h.Frets({1});
  h.Frame(0.001f); // blue released: the release runs the judge
  EXPECT_TRUE(h.NoteAt(1).hit);
  EXPECT_TRUE(h.NoteAt(1).hitByTap);
}

TEST(JudgeSustains, HoldAccruesAndBreaking) {
  struct Case {
    const char* name;
    std::vector<int> held;
    float graceOnLane0;
    bool broken;
  };
  const Case cases[] = {
      {"held", {0}, 0.0f, false},
      {"lower fret only, within grace", {}, 0.05f, false},
      {"released", {}, 0.0f, true},
      {"higher fret held too", {0, 3}, 0.0f, true},
  };
  for (const Case& c : cases) {
    PlayHarness h;
    ChartBuilder b;
    b.Note(0, 0, 1920); // 4 beats, 0..2 s
    h.Start(b);
    h.NoteAt(0).hit = true;
    h.At(1.0f);
    h.HoldAndRelease(c.held, c.graceOnLane0 > 0.0f ? std::vector<int>{0} : std::vector<int>{});
    h.screen->JudgeSustains(0.1f);
    EXPECT_EQ(h.NoteAt(0).missed, c.broken) << c.name;
    // 0.1 s x multiplier 1 x 25 x 4 beats.
    EXPECT_NEAR(h.Perf().score, c.broken ? 0.0f : 10.0f, 1e-4) << c.name;
    EXPECT_FLOAT_EQ(h.Perf().rock, c.broken ? 96.0f : 100.0f) << c.name;
  }
}

TEST(JudgeSustains, WhammyOnAPhraseSustainFillsStarPower) {
  PlayHarness h;
  ChartBuilder b;
  b.Note(0, 0, 1920).Phrase(0.0f, 0.5f); // 4 beats over 2 s
  h.Start(b);
  h.NoteAt(0).hit = true;
  h.Hold({0});
  h.screen->MutablePerf().whammy = 1.0f;
  for (int i = 0; i < 180; ++i) { // 0.1 .. 1.9 s
    h.At(0.1f + i * 0.01f);
    h.screen->JudgeSustains(0.01f);
  }
  // beats / 30 / duration per second: 4 / 30 / 2 x 1.8 s.
  EXPECT_NEAR(h.Perf().starPower, 4.0f / 30.0f / 2.0f * 1.8f, 1e-4);
  // Sustain points: 25 x 4 beats per second.
  EXPECT_NEAR(h.Perf().score, 1.8f * 100.0f, 0.01f);
}

TEST(PassiveChecks, NotesScrollingPastAndReleasedSustains) {
  PlayHarness h;
  ChartBuilder b;
  b.Note(960, 0).Note(960, 4, 960).Note(960, 3, 960).Phrase(0.9f, 0.2f);
  h.Start(b);
  h.NoteAt(4).hit = true;
  h.NoteAt(3).hit = true;
  h.screen->MutablePerf().streak = 7;
  h.Hold({3}); // orange sustain let go, blue held
  h.At(1.2f);
  h.screen->WalkHighway();
  // Green scrolled 0.2 s past: missed silently, 4 rock.
  EXPECT_TRUE(h.NoteAt(0).missed);
  EXPECT_EQ(h.recorder.SoundCount(gameplay::SOUND_MISS), 0);
  EXPECT_FLOAT_EQ(h.Perf().rock, 96.0f);
  // Orange released 0.3 s before its end: missed, phrase broken, guitar muted.
  EXPECT_TRUE(h.NoteAt(4).missed);
  EXPECT_TRUE(h.NoteAt(4).phrase->broken);
  EXPECT_TRUE(h.screen->Chart()->GuitarMuted());
  EXPECT_FALSE(h.NoteAt(3).missed);
  EXPECT_TRUE(h.screen->LiveTailSeen()); // the held blue tail
  EXPECT_EQ(h.Perf().streak, 0);         // reset by the green miss, not the release

  // Released within the last 0.2 s: the hit stands.
  h.Hold({});
  h.At(1.85f);
  h.screen->WalkHighway();
  EXPECT_FALSE(h.NoteAt(3).missed);
  EXPECT_TRUE(h.NoteAt(3).hit);
}

TEST(PassiveChecks, MissCostsOneRockUnderStarPower) {
  PlayHarness h;
  ChartBuilder b;
  b.Note(960, 0);
  h.Start(b);
  h.screen->MutablePerf().starPowerActive = true;
  h.At(1.1f);
  h.screen->WalkHighway();
  EXPECT_FALSE(h.NoteAt(0).missed); // 0.1 s past is still in the window
  h.At(1.16f);
  h.screen->WalkHighway();
  EXPECT_TRUE(h.NoteAt(0).missed);
  EXPECT_FLOAT_EQ(h.Perf().rock, 99.0f);
}

} // namespace

// AUDIOOFFSET moves judging by exactly its milliseconds: the hit window
// around a note at 1.0 s runs from 0.85 + offset to 1.15 + offset on the
// chart clock. VIDEOOFFSET moves only what the highway shows.
TEST(JudgeStrum, AudioOffsetShiftsTheWindowByItsAmount) {
  struct Case {
    int offsetMs;
    float chartTime;
    bool hit;
  } cases[] = {
      {0, 1.15f, true},  {0, 1.17f, false},  {80, 1.23f, true},  {80, 1.25f, false},
      {80, 0.93f, true}, {80, 0.91f, false}, {-50, 0.80f, true}, {-50, 0.78f, false},
  };
  for (const Case& c : cases) {
    PlayHarness h;
    h.settings.SetInt(SettingId::AUDIOOFFSET, c.offsetMs);
    ChartBuilder b;
    b.Note(960, 0);
    h.Start(b);
    h.At(c.chartTime);
    EXPECT_FLOAT_EQ(h.screen->JudgeNow(), h.screen->Chart()->Now() - c.offsetMs / 1000.0f);
    h.Hold({0});
    h.screen->JudgeStrum();
    EXPECT_EQ(h.NoteAt(0).hit, c.hit) << c.offsetMs << " ms at " << c.chartTime;
  }
  PlayHarness h;
  h.settings.SetInt(SettingId::AUDIOOFFSET, 30);
  h.settings.SetInt(SettingId::VIDEOOFFSET, 45);
  ChartBuilder b;
  b.Note(960, 0);
  h.Start(b);
  h.At(2.0f);
  EXPECT_FLOAT_EQ(h.screen->JudgeNow(), h.screen->Chart()->Now() - 0.03f);
  EXPECT_FLOAT_EQ(h.screen->HighwayNow(), h.screen->JudgeNow() + 0.045f);
}
