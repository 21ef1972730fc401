/*
 * Checks the play screen's scoring rules by calling its scoring methods directly rather than by
 * playing frames: multiplier steps, chord and Star Power points, phrase rewards, the Star Power
 * meter and its drain, rock clamping and levels, grades, whammy and needle smoothing, and loop
 * cross-fades. Each case builds a fresh PlayHarness and sets Performance fields through
 * MutablePerf to reach a state without earning it.
 */
#include "play_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gameplay::LaneNotes;
using test::ChartBuilder;
using test::PlayHarness;

// The braces zero every lane pointer, so only the note's own lane is set, as a single-note strum
// would give.
LaneNotes One(song::ChartNote& note) {
  LaneNotes notes{};
  notes[note.lane] = &note;
  return notes;
}

TEST(Scoring, MultiplierRisesEveryElevenHitsAndMissResets) {
  PlayHarness h;
  ChartBuilder b;
  // Note i is the (i / 5)th note of lane i % 5, which is how the lambda below finds it; the 60
  // notes cover the 34 hits the test needs.
  for (int i = 0; i < 60; ++i) b.Note(960 + 240 * i, i % 5);
  h.Start(b);
  auto hit = [&](int index) { h.screen->RegisterHit(One(h.screen->Chart()->Notes(3, index % 5)[index / 5]), false); };
  // A miss with no note, as an over-strum reports it, comes before any hit; the counts below must
  // show no trace of it.
  h.screen->RegisterMiss(nullptr, false);
  int index = 0;
  for (; index < 10; ++index) hit(index);
  EXPECT_EQ(h.Perf().multiplier, 1);
  EXPECT_EQ(h.Perf().multiplierStep, 10);
  hit(index++);
  EXPECT_EQ(h.Perf().multiplier, 2);
  EXPECT_EQ(h.Perf().multiplierStep, 0);
  // Hits 12 to 22 and 23 to 33 fill the second and third steps, reaching the top multiplier of 4.
  for (; index < 33; ++index) hit(index);
  EXPECT_EQ(h.Perf().multiplier, 4); // risen on the 33rd hit
  EXPECT_EQ(h.Perf().multiplierStep, 0);
  hit(index++);
  EXPECT_EQ(h.Perf().multiplierStep, 10); // lights stay full at 4
  // Points: 10 + 11 hits at x1, 11 at x2, 11 at x3, one at x4... check the total.
  const float expected = 50.0f * (11 * 1 + 11 * 2 + 11 * 3 + 1 * 4);
  // Each hit scores at the multiplier in force before it, so the 11th hit is still x1: 50 x (11 +
  // 22 + 33 + 4) = 3500.
  EXPECT_FLOAT_EQ(h.Perf().score, expected);
  EXPECT_EQ(h.Perf().bestStreak, 34);
  h.screen->RegisterMiss(nullptr, false);
  EXPECT_EQ(h.Perf().multiplier, 1);
  EXPECT_EQ(h.Perf().streak, 0);
  EXPECT_EQ(h.Perf().bestStreak, 34);
}

TEST(Scoring, ChordScoresEveryNoteButStepsOnce) {
  PlayHarness h;
  ChartBuilder b;
  b.Note(960, 0).Note(960, 1).Note(960, 2);
  h.Start(b);
  // Three notes each score 50 x 2, but the chord counts as one streak step and one rock gain of 1,
  // while notesHit counts all three.
  h.screen->MutablePerf().multiplier = 2;
  LaneNotes notes{&h.NoteAt(0), &h.NoteAt(1), &h.NoteAt(2), nullptr, nullptr};
  h.screen->RegisterHit(notes, false);
  EXPECT_FLOAT_EQ(h.Perf().score, 3 * 50 * 2);
  EXPECT_EQ(h.Perf().streak, 1);
  EXPECT_EQ(h.Perf().notesHit, 3);
  EXPECT_FLOAT_EQ(h.Perf().rock, 101.0f);
  // Under Star Power points double.
  PlayHarness sp;
  // One note at x1 under Star Power: 100 points, and 4 rock instead of 1.
  sp.Start(b);
  sp.screen->MutablePerf().starPowerActive = true;
  sp.screen->RegisterHit(LaneNotes{&sp.NoteAt(0), nullptr, nullptr, nullptr, nullptr}, false);
  EXPECT_FLOAT_EQ(sp.Perf().score, 100.0f);
  EXPECT_FLOAT_EQ(sp.Perf().rock, 104.0f);
}

TEST(Scoring, PhraseRewards) {
  struct Case {
    const char* name;
    bool starPowerActive;
    bool broken;
    float starPowerAfter;
    bool consumed;
    int flames;
  };
  // The note at 1.0 s closes the phrase that starts at 0.9 s. A whole phrase gives 0.25 of meter,
  // a sound and the lane's flame; under Star Power it is consumed with neither.
  const Case cases[] = {
      {"completed", false, false, 0.25f, true, 1},
      {"broken", false, true, 0.0f, false, 0},
      {"completed under Star Power", true, false, 0.0f, true, 0},
  };
  for (const Case& c : cases) {
    PlayHarness h;
    ChartBuilder b;
    b.Note(960, 1).Phrase(0.9f, 0.2f);
    h.Start(b);
    song::ChartNote& note = h.NoteAt(1);
    ASSERT_TRUE(note.lastOfPhrase);
    note.phrase->broken = c.broken;
    h.screen->MutablePerf().starPowerActive = c.starPowerActive;
    h.screen->RegisterHit(One(note), false);
    EXPECT_FLOAT_EQ(h.Perf().starPower, c.starPowerAfter) << c.name;
    EXPECT_EQ(note.phrase->consumed, c.consumed) << c.name;
    EXPECT_EQ(h.recorder.SoundCount(gameplay::SOUND_PHRASE_COMPLETE), c.flames) << c.name;
    EXPECT_EQ(h.Perf().flameTimer[1] > 0.0f, c.flames > 0) << c.name;
    // Nothing more can come of the phrase later.
    h.screen->MutablePerf().starPowerActive = false;
    // The note's own flags are cleared, but the phrase keeps its flags, so a second hit must not
    // move the meter again.
    note.hitByTap = false;
    note.hit = false;
    h.screen->RegisterHit(One(note), false);
    EXPECT_FLOAT_EQ(h.Perf().starPower, c.starPowerAfter) << c.name;
  }
}

TEST(Scoring, StarPowerReadyCrossesHalfOnce) {
  PlayHarness h;
  h.Start(ChartBuilder().Note(960, 0));
  // 0.45 + 0.25 crosses half the meter, firing the ready cue once; the later adds reach 0.95 and
  // then clamp at 1.0 without firing again.
  h.screen->MutablePerf().starPower = 0.45f;
  h.screen->AddStarPower(0.25f);
  EXPECT_FLOAT_EQ(h.Perf().starPower, 0.7f);
  EXPECT_EQ(h.recorder.SoundCount(gameplay::SOUND_STAR_POWER_READY), 1);
  EXPECT_EQ(h.recorder.readyShown, 1);
  h.screen->AddStarPower(0.25f);
  h.screen->AddStarPower(0.25f);
  EXPECT_FLOAT_EQ(h.Perf().starPower, 1.0f);
  EXPECT_EQ(h.recorder.SoundCount(gameplay::SOUND_STAR_POWER_READY), 1);
}

TEST(Scoring, StarPowerLastsEightMeasures) {
  struct Case {
    float meter;
    bool activates;
    float lastsSeconds;
  };
  // 120 bpm in 4/4: a measure is 2 s; a full meter 16 s, half of it 8 s.
  for (Case c : {Case{0.49f, false, 0.0f}, Case{0.5f, true, 8.0f}, Case{1.0f, true, 16.0f}}) {
    PlayHarness h;
    h.Start(ChartBuilder().Note(960, 0));
    h.screen->MutablePerf().starPower = c.meter;
    h.screen->ActivateStarPower();
    EXPECT_EQ(h.Perf().starPowerActive, c.activates) << c.meter;
    if (!c.activates) continue;
    // Millisecond steps, checked 50 ms either side of the expected end.
    const int frames = static_cast<int>(c.lastsSeconds * 1000.0f);
    for (int i = 0; i < frames - 50; ++i) h.screen->UpdateStarPower(0.001f);
    EXPECT_TRUE(h.Perf().starPowerActive) << c.meter;
    for (int i = 0; i < 100; ++i) h.screen->UpdateStarPower(0.001f);
    EXPECT_FALSE(h.Perf().starPowerActive) << c.meter;
    EXPECT_FLOAT_EQ(h.Perf().starPower, 0.0f);
  }
}

TEST(Scoring, RockMeterClampsAndLevels) {
  PlayHarness h;
  h.Start(ChartBuilder().Note(960, 0));
  h.screen->AddRock(-500.0f);
  EXPECT_FLOAT_EQ(h.Perf().rock, 0.0f);
  h.screen->AddRock(500.0f);
  EXPECT_FLOAT_EQ(h.Perf().rock, 200.0f);

  struct Level {
    float rock;
    int performance;
    int hud;
  };
  // Samples either side of each boundary: the performance level changes above 33.3, above 73.3 and
  // at 140, the HUD level only at the upper two; rock 100 is performance 2, HUD 1.
  const Level levels[] = {{0, 0, 0},      {33.3f, 0, 0},  {33.34f, 1, 0}, {73.3f, 1, 0}, {73.34f, 2, 1},
                          {139.9f, 2, 1}, {140.0f, 3, 2}, {200.0f, 3, 2}, {100.0f, 2, 1}};
  for (Level l : levels) {
    EXPECT_EQ(gameplay::PerformanceLevel(l.rock), l.performance) << l.rock;
    EXPECT_EQ(gameplay::HudRockLevel(l.rock), l.hud) << l.rock;
  }
}

TEST(Scoring, StarsAndPercent) {
  struct Case {
    float score;
    int base;
    int stars;
  };
  for (Case c :
       {Case{1999, 1000, 3}, Case{2000, 1000, 4}, Case{2999.9f, 1000, 4}, Case{3000, 1000, 5}, Case{0, 0, 5}}) {
    // For base 1000, 4 stars start at 2000 and 5 stars at 3000; a base of 0 gives 5 stars even at
    // a score of 0.
    EXPECT_EQ(gameplay::Stars(c.score, c.base), c.stars) << c.score;
  }
  // A zero total gives 0 rather than a division by zero; 2 of 3 truncates to 66.
  EXPECT_EQ(gameplay::Percent(5, 0), 0);
  EXPECT_EQ(gameplay::Percent(2, 3), 66);
  EXPECT_EQ(gameplay::Percent(3, 3), 100);
}

TEST(Scoring, WhammySmoothingAndNeedle) {
  PlayHarness h;
  h.Start(ChartBuilder().Note(0, 0, 1920));
  h.state->raw.axes[test::kWhammyAxis] = 32767;
  h.joystick->Poll();
  // No live tail recorded: the target is 0.
  h.screen->UpdateWhammy(0.25f);
  EXPECT_FLOAT_EQ(h.Perf().whammy, 0.0f);
  // Inside the hit green sustain with green held, the highway walk records a live tail, which lets
  // the full axis drive the whammy.
  h.At(0.5f);
  h.Hold({0});
  h.NoteAt(0).hit = true;
  h.screen->WalkHighway();
  ASSERT_TRUE(h.screen->LiveTailSeen());
  h.screen->UpdateWhammy(0.25f); // factor sqrt(0.25) = 0.5
  EXPECT_FLOAT_EQ(h.Perf().whammy, 0.5f);
  h.screen->UpdateWhammy(4.0f); // a long frame never overshoots: factor 1 keeps the value
  EXPECT_FLOAT_EQ(h.Perf().whammy, 0.5f);
  EXPECT_TRUE(h.screen->Chart()->PitchActive());

  // The needle trails the meter: after the jump to 150 it shows 125 at 0.5 s and 150 a second
  // later.
  h.screen->MutablePerf().rock = 150.0f;
  h.screen->UpdateWhammy(0.5f);
  EXPECT_FLOAT_EQ(h.Perf().rockShown, 125.0f);
  h.screen->UpdateWhammy(1.0f);
  EXPECT_FLOAT_EQ(h.Perf().rockShown, 150.0f);
}

TEST(Scoring, PerformanceLoopsCrossFade) {
  // Hands out channels 0, 1, 2 in order and records the sets started and the channels stopped.
  struct FakeSounds : gameplay::PlaySounds {
    int next = 0;
    std::vector<int> played, stopped;
    int PlayRandom(int set, int) override {
      played.push_back(set);
      return next++;
    }
    void SetVolume(int, float) override {}
    void Stop(int channel) override { stopped.push_back(channel); }
  } sounds;
  PlayHarness h;
  h.screen->SetSounds(&sounds);
  h.Start(ChartBuilder().Note(960, 0));
  h.screen->UpdatePerformanceLoops(0.1f); // rock 100: level 2 starts
  ASSERT_EQ(sounds.played.back(), gameplay::SOUND_LOOP_DANGER + 2);
  for (int i = 0; i < 10; ++i) h.screen->UpdatePerformanceLoops(0.1f);
  EXPECT_FLOAT_EQ(h.screen->Loops()[2].volume, 0.7f);
  h.screen->MutablePerf().rock = 10.0f; // level 0
  // Level 0 starts the danger loop, while the level-2 loop fades from its 0.7 to 0.4 in 0.3 s, 1
  // per second.
  h.screen->UpdatePerformanceLoops(0.3f);
  EXPECT_EQ(sounds.played.back(), gameplay::SOUND_LOOP_DANGER);
  EXPECT_NEAR(h.screen->Loops()[2].volume, 0.4f, 1e-5);
  // Another 0.5 s would take the volume past zero, so the loop is stopped once and its channel
  // cleared.
  for (int i = 0; i < 5; ++i) h.screen->UpdatePerformanceLoops(0.1f);
  EXPECT_EQ(h.screen->Loops()[2].channel, -1);
  EXPECT_EQ(sounds.stopped.size(), 1u);
}

} // namespace
