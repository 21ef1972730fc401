/*
 * Holds the current state and a queue of delayed changes. Update counts down only the front
 * change, so each change's delay starts after the one before it has taken effect; queued delays of
 * 1 and 2 seconds take effect at 1 and 3 seconds.
 */
#include "base/game_state_queue.h"

void GameStateQueue::SetNow(int state, int param) {
  state_ = state;
  param_ = param;
  pending_.clear();
}

void GameStateQueue::Queue(int state, int param, float delay) { pending_.push_back({state, param, delay}); }

void GameStateQueue::Leave(int param, float delay) {
  bool inSong = state_ == STATE_PLAYING || state_ == STATE_PAUSED || state_ == STATE_SONG_OVER;
  Queue(inSong ? STATE_RETURN_TO_FRONTEND : STATE_ENTER_FRONTEND, param, delay);
}

void GameStateQueue::Update(float dt) {
  if (pending_.empty()) return;
  Change& next = pending_.front();
  // Time left over after the delay reaches zero is not carried over to the next change.
  next.delay -= dt;
  if (next.delay <= 0.0f) {
    state_ = next.state;
    param_ = next.param;
    pending_.pop_front();
  }
}
