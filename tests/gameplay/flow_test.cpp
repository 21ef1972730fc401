/*
 * Drives the play screen frame by frame through PlayHarness and checks the state flow around a
 * song: the intro's length, failing, completing, restarting, the pause menu and a chart that
 * cannot load. Each test builds a chart with ChartBuilder, starts it, advances it with Frame(dt),
 * forces outcomes directly where needed (such as setting rock to zero to fail), and reads
 * h.states, the screen's chart and what h.recorder counted.
 */
#include "play_harness.h"

#include <gtest/gtest.h>

namespace {

using test::ChartBuilder;
using test::PlayHarness;

// At 0.1 s a frame one second is only ten frames, so the 34-frame floor rules; at 0.01 s the
// one-second rule gives the longer count, 101. The loop is capped at 1000 frames so a stuck intro
// fails instead of hanging.
TEST(SongFlow, IntroLastsOneSecondButAtLeast34Frames) {
  struct Case {
    float dt;
    int frames;
  };
  for (Case c : {Case{0.1f, 34}, Case{0.01f, 101}}) {
    PlayHarness h;
    h.Start(ChartBuilder().Note(960, 0));
    h.states.SetNow(STATE_SONG_INTRO);
    int frames = 0;
    while (h.states.State() == STATE_SONG_INTRO && frames < 1000) {
      h.Frame(c.dt);
      ++frames;
    }
    // The frame that completes the intro queues play; it begins a frame later.
    EXPECT_EQ(frames, c.frames + 1) << c.dt;
    EXPECT_FLOAT_EQ(h.screen->IntroProgress(), 1.0f);
  }
}

// Rock at zero fails the song on the next frame, recording one song-over entry marked false. Over
// the next 200 frames the song time stays frozen and nothing is judged or exploded while FailTime
// reaches about 2 s; 110 frames later the state returns to the frontend with parameter 2.
TEST(SongFlow, FailingHappensOnceAndReturnsToTheSetList) {
  PlayHarness h;
  h.Start(ChartBuilder().Note(960, 0).Note(9600, 1), 30.0f);
  h.Frame(0.01f);
  h.screen->MutablePerf().rock = 0.0f;
  h.Frame(0.01f);
  EXPECT_TRUE(h.screen->Chart()->Failed());
  EXPECT_FALSE(h.screen->Chart()->Playing());
  EXPECT_EQ(h.states.State(), STATE_SONG_OVER);
  ASSERT_EQ(h.recorder.songOver.size(), 1u);
  EXPECT_FALSE(h.recorder.songOver[0]);
  const float songTime = h.screen->Chart()->SongTime();
  for (int i = 0; i < 200; ++i) h.Frame(0.01f);
  // Stopped for good: no restart of playback, no judging, no end effects.
  EXPECT_FALSE(h.screen->Chart()->Playing());
  EXPECT_FLOAT_EQ(h.screen->Chart()->SongTime(), songTime);
  EXPECT_FALSE(h.NoteAt(0).missed);
  EXPECT_EQ(h.recorder.songOver.size(), 1u);
  EXPECT_EQ(h.recorder.explosions, 0);
  EXPECT_NEAR(h.screen->FailTime(), 2.0f, 0.02f);
  for (int i = 0; i < 110; ++i) h.Frame(0.01f);
  EXPECT_EQ(h.states.State(), STATE_RETURN_TO_FRONTEND);
  EXPECT_EQ(h.states.Param(), 2);
}

// The strum is held for the first frame only and the fret throughout; hitting the single note ends
// the song with one explosion, 100 percent and a score of 50, and 3.1 s later the state returns to
// the frontend with parameter 4.
TEST(SongFlow, CompletingExplodesOnceAndOpensTheResults) {
  PlayHarness h;
  h.Start(ChartBuilder().Note(96, 0), 0.5f);
  h.Frets({0});
  h.Button(test::kStrumDownButton, true);
  int frames = 0;
  while (h.states.State() == STATE_PLAYING && frames < 1000) {
    h.Frame(0.01f);
    h.Button(test::kStrumDownButton, false);
    ++frames;
  }
  EXPECT_TRUE(h.screen->Chart()->Ended());
  EXPECT_EQ(h.states.State(), STATE_SONG_OVER);
  EXPECT_EQ(h.recorder.explosions, 1);
  EXPECT_EQ(h.recorder.SoundCount(gameplay::SOUND_EXPLOSION), 1);
  EXPECT_TRUE(h.screen->BoardExploded());
  EXPECT_EQ(h.screen->Results().percent, 100);
  EXPECT_EQ(h.screen->Results().score, 50);
  for (int i = 0; i < 310; ++i) h.Frame(0.01f);
  EXPECT_EQ(h.recorder.explosions, 1);
  EXPECT_EQ(h.states.State(), STATE_RETURN_TO_FRONTEND);
  EXPECT_EQ(h.states.Param(), 4);
}

TEST(SongFlow, RestartClearsTheSongOver) {
  PlayHarness h;
  h.Start(ChartBuilder().Note(960, 0), 10.0f);
  h.Frame(0.01f);
  h.screen->MutablePerf().rock = 0.0f;
  h.Frame(0.01f);
  ASSERT_TRUE(h.screen->Chart()->Failed());
  h.Frame(0.5f);
  h.screen->Restart();
  h.states.SetNow(STATE_PLAYING);
  EXPECT_FALSE(h.screen->Chart()->Failed());
  EXPECT_FALSE(h.screen->Chart()->Ended());
  EXPECT_FLOAT_EQ(h.screen->FailTime(), 0.0f);
  EXPECT_FALSE(h.screen->BoardExploded());
  EXPECT_FLOAT_EQ(h.Perf().rock, 100.0f);
  EXPECT_TRUE(h.screen->Chart()->Playing());
  h.Frame(0.01f);
  EXPECT_EQ(h.states.State(), STATE_PLAYING);
  EXPECT_GT(h.screen->Chart()->SongTime(), 0.0f);
}

TEST(SongFlow, PauseMenu) {
  PlayHarness h;
  h.Start(ChartBuilder().Note(9600, 0), 30.0f);
  h.Frame(0.01f);
  // Holds a button for one frame and releases it for another, giving one press edge per call.
  auto press = [&](int button) {
    h.Button(button, true);
    h.Frame(0.01f);
    h.Button(button, false);
    h.Frame(0.01f);
  };
  // Start is pressed by hand so the song time can be taken while paused; strumming in the menu
  // leaves that time unchanged.
  h.Button(test::kStartButton, true);
  h.Frame(0.01f);
  EXPECT_EQ(h.states.State(), STATE_PAUSED);
  const float pausedAt = h.screen->Chart()->SongTime();
  h.Button(test::kStartButton, false);
  h.Frame(0.01f);
  press(test::kStrumDownButton);
  EXPECT_EQ(h.screen->PauseSelection(), 1);
  EXPECT_FLOAT_EQ(h.screen->Chart()->SongTime(), pausedAt);
  press(test::kFretButtons[0]); // RESTART SONG
  EXPECT_EQ(h.states.State(), STATE_PLAYING);
  EXPECT_LT(h.screen->Chart()->SongTime(), 0.05f);
  // The selection stays on RESTART SONG for the next pause.
  press(test::kStartButton);
  EXPECT_EQ(h.states.State(), STATE_PAUSED);
  EXPECT_EQ(h.screen->PauseSelection(), 1);
  press(test::kStrumDownButton);
  press(test::kStrumDownButton);
  EXPECT_EQ(h.screen->PauseSelection(), 2);
  press(test::kFretButtons[0]); // QUIT
  EXPECT_EQ(h.states.State(), STATE_RETURN_TO_FRONTEND);
  EXPECT_EQ(h.states.Param(), 0);
}

TEST(SongFlow, RefusedChartKeepsTheReason) {
  PlayHarness h;
  h.screen->SetChartPath("/nonexistent/song.sng");
  h.states.SetNow(STATE_START_SONG);
  EXPECT_FALSE(h.screen->StartSong());
  EXPECT_NE(h.screen->LoadError().find("song.sng"), std::string::npos);
  EXPECT_EQ(h.screen->Chart(), nullptr);
  h.states.Update(0.01f);
  EXPECT_EQ(h.states.State(), STATE_RETURN_TO_FRONTEND);
  EXPECT_EQ(h.states.Param(), 2);
}

} // namespace
