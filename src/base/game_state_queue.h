#pragma once
// The game state and a first-in first-out queue of delayed changes. At most
// one change takes effect per Update.

#include <deque>

// Game states.
enum GameState : int {
  STATE_INITIAL = 0,
  STATE_ENTER_FRONTEND = 1,
  STATE_FRONTEND = 2,
  STATE_TRANSITION_3 = 3,
  STATE_START_SONG = 4,
  STATE_TRANSITION_5 = 5,
  STATE_PLAYING = 6,
  STATE_SONG_INTRO = 7,
  STATE_RETURN_TO_FRONTEND = 8,
  STATE_PAUSED = 9,
  STATE_QUIT = 10,
  STATE_SONG_OVER = 11,
};

class GameStateQueue {
public:
  static constexpr int kDefaultParam = 6;

  struct Change {
    int state;
    int param;
    float delay; // seconds left before the change takes effect
  };

  int State() const { return state_; }
  int Param() const { return param_; }
  const std::deque<Change>& Pending() const { return pending_; }

  // Replaces state and param at once and drops every pending change.
  void SetNow(int state, int param = kDefaultParam);
  void Queue(int state, float delay) { Queue(state, kDefaultParam, delay); }
  void Queue(int state, int param, float delay);
  // Queues the way out of the current screen: state 8 from playing, paused
  // or song over (back from a song to the front end), else state 1.
  void Leave(int param, float delay);
  // Counts the first pending change down by dt; when its delay reaches 0 or
  // less it becomes current and leaves the queue.
  void Update(float dt);

private:
  int state_ = STATE_INITIAL;
  int param_ = kDefaultParam;
  std::deque<Change> pending_;
};
