#pragma once
// The game's frame timer: one global timer driven by numbered commands.
// Times are seconds. The clock is injectable so tests can drive the timer
// with a fake clock; the global instance reads the monotonic clock.

#include <functional>

namespace app {

enum class TimerCommand : int {
  Reset = 0,           // base and elapsed marks to now, running
  Start = 1,           // resume; the stopped span is left out of every time
  Stop = 2,            // freeze: queries return the stop time
  Advance = 3,         // move the timer 0.1 s forward
  GetAbsoluteTime = 4, // the timer's current time
  GetAppTime = 5,      // time since Reset without stopped spans
  GetElapsedTime = 6,  // time since the previous GetElapsedTime
};

class FrameTimer {
public:
  using Clock = std::function<double()>;

  // Starts stopped at time 0 of `clock` with nothing elapsed until Reset or
  // Start.
  explicit FrameTimer(Clock clock);

  // Runs a command; Reset, Start, Stop and Advance return 0.
  double Command(TimerCommand command);

  bool Stopped() const { return stopped_; }

private:
  // The current time on the timer's own scale (clock plus advances), or the
  // stop time while stopped.
  double Now() const;

  Clock clock_;
  double offset_ = 0.0;   // added to the clock by Advance while running
  double baseTime_ = 0.0; // time of Reset, moved on by stopped spans
  double lastElapsed_ = 0.0;
  double stopTime_ = 0.0;
  bool stopped_ = true;
};

// The one timer of the game.
FrameTimer& GameTimer();
// Replaces the game timer's clock (tests); an empty clock restores the
// monotonic one. The timer starts over stopped.
void SetGameTimerClock(FrameTimer::Clock clock);
// Shorthand for GameTimer().Command(command).
double DXUtil_Timer(TimerCommand command);

} // namespace app
