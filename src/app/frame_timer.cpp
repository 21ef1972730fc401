/*
 * Keeps the game's clock: each command either moves the timer's marks (base time, last elapsed
 * mark, stop time, advance offset) or reads a time from them, and every reading goes through
 * Now(). While running, Now() is the clock plus the offset; while stopped, it is the frozen stop
 * time. One global instance is built on first use, and replacing its clock builds a new timer that
 * starts stopped.
 */
#include "app/frame_timer.h"

#include "platform/clock.h"

#include <memory>

namespace app {

FrameTimer::FrameTimer(Clock clock) : clock_(std::move(clock)) {
  // The construction-time clock reading is the stop time, so every query returns it until Reset or
  // Start.
  stopTime_ = clock_();
  baseTime_ = lastElapsed_ = stopTime_;
}

double FrameTimer::Now() const { return stopped_ ? stopTime_ : clock_() + offset_; }

double FrameTimer::Command(TimerCommand command) {
  switch (command) {
    case TimerCommand::Reset: {
      double now = Now();
      baseTime_ = lastElapsed_ = now;
      if (stopped_) {
        // Restart from the frozen time, without counting the frozen span.
        offset_ = stopTime_ - clock_();
        stopped_ = false;
      }
      return 0.0;
    }
    case TimerCommand::Start:
      if (stopped_) {
        double resumed = clock_() + offset_;
        // Example: stopped at 10, resumed at 13 with no offset, so the base moves 3 forward and
        // app time leaves out the stopped span.
        baseTime_ += resumed - stopTime_;
        lastElapsed_ = resumed;
        stopped_ = false;
      }
      return 0.0;
    case TimerCommand::Stop:
      if (!stopped_) {
        stopTime_ = Now();
        lastElapsed_ = stopTime_;
        stopped_ = true;
      }
      return 0.0;
    case TimerCommand::Advance:
      if (stopped_)
        stopTime_ += 0.1;
      else
        offset_ += 0.1;
      return 0.0;
    case TimerCommand::GetAbsoluteTime:
      return Now();
    case TimerCommand::GetAppTime:
      return Now() - baseTime_;
    case TimerCommand::GetElapsedTime: {
      double now = Now();
      double elapsed = now - lastElapsed_;
      lastElapsed_ = now;
      return elapsed;
    }
  }
  return 0.0;
}

namespace {

std::unique_ptr<FrameTimer>& GameTimerSlot() {
  // Built on the first GameTimer() call; SetGameTimerClock replaces the whole timer, marks
  // included.
  static std::unique_ptr<FrameTimer> timer = std::make_unique<FrameTimer>(platform::SecondsNow);
  return timer;
}

} // namespace

FrameTimer& GameTimer() { return *GameTimerSlot(); }

void SetGameTimerClock(FrameTimer::Clock clock) {
  GameTimerSlot() = std::make_unique<FrameTimer>(clock ? std::move(clock) : FrameTimer::Clock(platform::SecondsNow));
}

double DXUtil_Timer(TimerCommand command) { return GameTimer().Command(command); }

} // namespace app
