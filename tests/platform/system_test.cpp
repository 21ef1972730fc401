/*
 * Checks the system helpers: parsers for text in the /proc format, live machine figures, a
 * per-name instance lock in a directory, and the clock and sleep functions.
 */
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/system_info.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, ParsesProcFiles) {
  // 2394.456 truncates to 2394. A missing field, a non-number, a negative value or empty text
  // gives -1.
  EXPECT_EQ(platform::ParseCpuMHz("processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2394.456\ncache size\t: 1 KB\n"),
            2394);
  EXPECT_EQ(platform::ParseCpuMHz("processor\t: 0\nBogoMIPS\t: 48.00\n"), -1); // no speed given
  EXPECT_EQ(platform::ParseCpuMHz("cpu MHz\t: fast\n"), -1);
  EXPECT_EQ(platform::ParseCpuMHz("cpu MHz\t: -5\n"), -1);
  EXPECT_EQ(platform::ParseCpuMHz(""), -1);
  // 8048520 kB / 1024 = 7859.9, truncated to 7859 MB.
  EXPECT_EQ(platform::ParseMemTotalMB("MemTotal:        8048520 kB\nMemFree: 1 kB\n"), 7859);
  EXPECT_EQ(platform::ParseMemTotalMB("MemFree:  100 kB\n"), -1);
  EXPECT_EQ(platform::ParseMemTotalMB("MemTotal: kB\n"), -1);
}

TEST(SystemInfo, ReadsThisMachine) {
  EXPECT_GT(platform::MemoryMB(), 0);
  int mhz = platform::ProcessorMHz();
  // -1 is allowed when this machine reports no speed.
  EXPECT_TRUE(mhz == -1 || mhz > 0);
  platform::OsVersion os = platform::GetOsVersion();
  EXPECT_EQ(os.name, "Linux");
  EXPECT_GE(os.major, 2);
}

TEST(InstanceLock, OnlyOneHolderAtATime) {
  using Outcome = platform::InstanceLock::Outcome;
  test::TempDir dir;
  platform::InstanceLock first, second;
  // Locks are per name: a second holder of the same name is refused and holds nothing, a different
  // name is free, and after Release the name can be taken again.
  ASSERT_EQ(first.Acquire("Strumvale", dir.Path()), Outcome::Acquired);
  EXPECT_EQ(second.Acquire("Strumvale", dir.Path()), Outcome::HeldElsewhere);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(second.Acquire("Other", dir.Path()), Outcome::Acquired);
  first.Release();
  second.Release();
  EXPECT_EQ(second.Acquire("Strumvale", dir.Path()), Outcome::Acquired);
  // A lock that cannot be made at all is told apart from a busy one.
  EXPECT_EQ(first.Acquire("Strumvale", dir.Path() + "missing/"), Outcome::Unavailable);
  EXPECT_EQ(platform::InstanceLock::LockPath("Strumvale", "/run/x"), "/run/x/Strumvale.lock");
}

TEST(Clock, MonotonicAndSleeps) {
  double before = platform::SecondsNow();
  platform::SleepMilliseconds(20);
  double after = platform::SecondsNow();
  // One millisecond of slack below the 20 ms slept.
  EXPECT_GE(after - before, 0.019);
  // Both clocks must agree within half a second.
  EXPECT_NEAR(platform::MillisecondsNow() / 1000.0, platform::SecondsNow(), 0.5);
}

} // namespace
