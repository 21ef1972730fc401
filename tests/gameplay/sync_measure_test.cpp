// The sync measurement on a short song made in code: the song clock stays
// close to the backing stream through irregular frames and stalls.

#include "gameplay/sync_test.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SyncMeasure, ClockFollowsTheBackingStream) {
  test::TempDir dir;
  const std::string chart = gameplay::WriteSyncTestSong(dir.Path(), 8.0f);
  ASSERT_FALSE(chart.empty());
  gameplay::SyncTestOptions options;
  options.chartPath = chart;
  options.stallChance = 0.02f;
  const gameplay::SyncTestResult r = gameplay::RunSyncTest(options);
  ASSERT_TRUE(r.ok) << r.error << " " << chart;
  EXPECT_GT(r.frames, 200);
  EXPECT_GT(r.songSeconds, 5.0f);
  EXPECT_EQ(r.notesHit, r.noteCount);
  // Within the resynchronisation band plus a frame or a stall.
  EXPECT_LT(r.medianMs, 50.0f);
  EXPECT_LT(r.maxMs, 160.0f);
  EXPECT_LT(std::fabs(r.endDriftMs), 60.0f);

  options.chartPath = dir.File("missing.sng");
  EXPECT_FALSE(gameplay::RunSyncTest(options).ok);
  EXPECT_TRUE(gameplay::WriteSyncTestSong(dir.Path(), 1.0f).empty());
}

} // namespace
