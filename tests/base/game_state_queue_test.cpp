/*
 * GameStateQueue holds a current state and parameter plus a list of pending changes, each with its
 * own delay. Queue appends a change, Update counts down only the front change and applies at most
 * one per call, Leave picks the exit state from the current one and queues it, and SetNow replaces
 * the current state at once and discards everything pending.
 */
#include "base/game_state_queue.h"

#include <gtest/gtest.h>

namespace {

TEST(GameStateQueue, DelayZeroTakesEffectInTheSameUpdate) {
  GameStateQueue queue;
  queue.Queue(STATE_FRONTEND, 0.0f);
  queue.Update(0.0f);
  EXPECT_EQ(queue.State(), STATE_FRONTEND);
  // Queue without a parameter leaves kDefaultParam as the parameter.
  EXPECT_EQ(queue.Param(), GameStateQueue::kDefaultParam);
  EXPECT_TRUE(queue.Pending().empty());
}

TEST(GameStateQueue, TwoChangesInOneFrameTakeEffectInConsecutiveFrames) {
  GameStateQueue queue;
  queue.Queue(STATE_START_SONG, 0.0f);
  queue.Queue(STATE_SONG_INTRO, 3, 0.0f);
  // Both changes have zero delay, yet one Update applies only the first; the second needs another
  // Update.
  queue.Update(0.016f);
  EXPECT_EQ(queue.State(), STATE_START_SONG);
  queue.Update(0.016f);
  EXPECT_EQ(queue.State(), STATE_SONG_INTRO);
  EXPECT_EQ(queue.Param(), 3);
}

TEST(GameStateQueue, DelayCountsDownOnlyTheFirstChange) {
  GameStateQueue queue;
  queue.Queue(STATE_RETURN_TO_FRONTEND, 2, 1.0f);
  queue.Queue(STATE_QUIT, 0.0f);
  // 0.6 of the 1.0 delay has passed, so nothing applies yet, and the second change's delay is not
  // touched.
  queue.Update(0.6f);
  EXPECT_EQ(queue.State(), STATE_INITIAL);
  ASSERT_EQ(queue.Pending().size(), 2u);
  EXPECT_FLOAT_EQ(queue.Pending()[1].delay, 0.0f); // the second one waits untouched
  queue.Update(0.4f);                              // exactly 0 left: takes effect
  EXPECT_EQ(queue.State(), STATE_RETURN_TO_FRONTEND);
  EXPECT_EQ(queue.Param(), 2);
  queue.Update(0.0f);
  EXPECT_EQ(queue.State(), STATE_QUIT);
}

TEST(GameStateQueue, LeaveGoesBackFromASongElseToTheFrontEnd) {
  // Playing, paused and song-over leave to STATE_RETURN_TO_FRONTEND; every other state listed here
  // leaves to STATE_ENTER_FRONTEND. The parameter and delay pass through unchanged.
  const std::pair<int, int> cases[] = {
      {STATE_PLAYING, STATE_RETURN_TO_FRONTEND},   {STATE_PAUSED, STATE_RETURN_TO_FRONTEND},
      {STATE_SONG_OVER, STATE_RETURN_TO_FRONTEND}, {STATE_INITIAL, STATE_ENTER_FRONTEND},
      {STATE_FRONTEND, STATE_ENTER_FRONTEND},      {STATE_SONG_INTRO, STATE_ENTER_FRONTEND},
      {STATE_START_SONG, STATE_ENTER_FRONTEND},    {STATE_QUIT, STATE_ENTER_FRONTEND},
  };
  for (auto [from, to] : cases) {
    GameStateQueue queue;
    queue.SetNow(from);
    queue.Leave(4, 0.5f);
    ASSERT_EQ(queue.Pending().size(), 1u) << from;
    EXPECT_EQ(queue.Pending()[0].state, to) << from;
    EXPECT_EQ(queue.Pending()[0].param, 4) << from;
    EXPECT_FLOAT_EQ(queue.Pending()[0].delay, 0.5f) << from;
  }
}

TEST(GameStateQueue, SetNowDropsPendingChanges) {
  GameStateQueue queue;
  queue.Queue(STATE_FRONTEND, 0.0f);
  queue.Queue(STATE_START_SONG, 1.0f);
  queue.SetNow(STATE_PAUSED, 1);
  EXPECT_EQ(queue.State(), STATE_PAUSED);
  EXPECT_EQ(queue.Param(), 1);
  EXPECT_TRUE(queue.Pending().empty());
  // Even a long Update after SetNow changes nothing, because no change is left pending.
  queue.Update(5.0f);
  EXPECT_EQ(queue.State(), STATE_PAUSED);
}

} // namespace
