/*
 * Tests drive FrameTimer only through Command, with a FakeClock whose now field each test moves by
 * hand. They check that app time counts only running spans, that elapsed time runs from the
 * previous elapsed query, that Advance steps by a tenth of a second, and that Reset starts app
 * time again. The last test installs the same fake clock into the shared game timer and then
 * clears it.
 */
#include "app/frame_timer.h"

#include <gtest/gtest.h>

namespace {

using app::FrameTimer;
using app::TimerCommand;

// A clock the test moves by hand.
struct FakeClock {
  // Starts away from zero so absolute time and app time differ: 105.5 against 0.5 in the first
  // test.
  double now = 100.0;
  FrameTimer::Clock Function() {
    // The closure captures this, so the FakeClock must outlive any timer built from it.
    return [this] { return now; };
  }
};

TEST(FrameTimer, StartsStoppedAndStartBeginsAtZero) {
  FakeClock clock;
  FrameTimer timer(clock.Function());
  EXPECT_TRUE(timer.Stopped());
  clock.now = 105.0;
  timer.Command(TimerCommand::Start);
  EXPECT_FALSE(timer.Stopped());
  // Started at clock 105, so app time is counted from that moment.
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAppTime), 0.0);
  clock.now = 105.5;
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAppTime), 0.5);
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAbsoluteTime), 105.5);
}

TEST(FrameTimer, ElapsedIsTheTimeSinceThePreviousElapsedQuery) {
  FakeClock clock;
  FrameTimer timer(clock.Function());
  timer.Command(TimerCommand::Start);
  clock.now += 0.25;
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetElapsedTime), 0.25);
  // Other queries do not move the elapsed mark.
  clock.now += 0.5;
  timer.Command(TimerCommand::GetAppTime);
  timer.Command(TimerCommand::GetAbsoluteTime);
  clock.now += 0.25;
  // 0.5 + 0.25 = 0.75 since the last elapsed query; an immediate second query then gives 0.
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetElapsedTime), 0.75);
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetElapsedTime), 0.0);
}

TEST(FrameTimer, StoppedSpansAreLeftOut) {
  FakeClock clock;
  FrameTimer timer(clock.Function());
  timer.Command(TimerCommand::Start);
  clock.now += 1.0;
  timer.Command(TimerCommand::Stop);
  clock.now += 10.0;
  // While stopped every query answers at the stop time.
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAppTime), 1.0);
  // The clock reading of 100 + 1 at the moment of Stop.
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAbsoluteTime), 101.0);
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetElapsedTime), 0.0);
  timer.Command(TimerCommand::Start);
  clock.now += 2.0;
  // 1 second before the stop plus 2 after the restart; the 10 stopped seconds are not counted.
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAppTime), 3.0);
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetElapsedTime), 2.0);
  // Stopping twice or starting a running timer changes nothing.
  timer.Command(TimerCommand::Start);
  timer.Command(TimerCommand::Stop);
  clock.now += 4.0;
  timer.Command(TimerCommand::Stop);
  // The timer was stopped at app time 3.0, so the 4 seconds that follow are not counted.
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAppTime), 3.0);
}

TEST(FrameTimer, AdvanceMovesTheTimerOnATenthOfASecond) {
  FakeClock clock;
  FrameTimer timer(clock.Function());
  timer.Command(TimerCommand::Start);
  timer.Command(TimerCommand::Stop);
  timer.Command(TimerCommand::Advance);
  timer.Command(TimerCommand::Advance);
  // Two steps of 0.1 while stopped. The tolerance allows for rounding in the sum.
  EXPECT_NEAR(timer.Command(TimerCommand::GetAppTime), 0.2, 1e-9);
  EXPECT_NEAR(timer.Command(TimerCommand::GetElapsedTime), 0.2, 1e-9);
  // Advanced time is kept after resuming; running, Advance moves on at once.
  timer.Command(TimerCommand::Start);
  clock.now += 1.0;
  EXPECT_NEAR(timer.Command(TimerCommand::GetAppTime), 1.2, 1e-9);
  timer.Command(TimerCommand::Advance);
  EXPECT_NEAR(timer.Command(TimerCommand::GetAppTime), 1.3, 1e-9);
  // Since the elapsed query at the earlier check: 1.0 of running plus the 0.1 advance.
  EXPECT_NEAR(timer.Command(TimerCommand::GetElapsedTime), 1.1, 1e-9);
}

TEST(FrameTimer, ResetRestartsAppTimeAndElapsed) {
  FakeClock clock;
  FrameTimer timer(clock.Function());
  timer.Command(TimerCommand::Start);
  clock.now += 7.0;
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::Reset), 0.0);
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAppTime), 0.0);
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetElapsedTime), 0.0);
  clock.now += 0.5;
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAppTime), 0.5);

  // Reset of a stopped timer runs it again from the frozen time.
  timer.Command(TimerCommand::Stop);
  clock.now += 30.0;
  timer.Command(TimerCommand::Reset);
  EXPECT_FALSE(timer.Stopped());
  clock.now += 1.0;
  // The 30 stopped seconds are dropped: app time counts again from zero at the Reset.
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetAppTime), 1.0);
  EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::GetElapsedTime), 1.0);
}

TEST(FrameTimer, TheGameTimerUsesAnInjectedClock) {
  FakeClock clock;
  app::SetGameTimerClock(clock.Function());
  app::DXUtil_Timer(TimerCommand::Start);
  clock.now += 0.125;
  EXPECT_DOUBLE_EQ(app::DXUtil_Timer(TimerCommand::GetElapsedTime), 0.125);
  // Each call returns the same timer instance.
  EXPECT_EQ(&app::GameTimer(), &app::GameTimer());
  // An empty function puts the default clock back, so later tests do not read this fake clock.
  app::SetGameTimerClock({});
}

} // namespace
