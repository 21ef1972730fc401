/*
 * Checks how song::SetList reads <TIER> and <SONG> lines, from text and from a file, and how
 * SongAt turns one flat index across all tiers into a chart path, including what it returns for
 * indexes outside the list and for lists with no songs.
 */
#include "song/set_list.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(SetList, FlatIndexesRunTierByTier) {
  song::SetList list;
  // The song for tier 2 comes before tier 2's own TIER line, so a song may refer to a tier that is
  // declared later.
  list.LoadFromText(
      "<TIER>:0:Opening Act\n"
      "<TIER>:1:Empty\n"
      "<SONG>:2:Gamma:SONGS/c.sng\n"
      "<TIER>:2:Headliner\n"
      "<SONG>:0:Alpha:SONGS/a.sng\n"
      "<SONG>:2:Delta:SONGS/d.sng\n"
      "<SONG>:0:Beta:SONGS/b.sng\n"
      "<SONG>:2:Epsilon:SONGS/e.sng\n");
  ASSERT_EQ(list.TierCount(), 3);
  EXPECT_EQ(list.SongCount(), 5);
  EXPECT_EQ(list.TierName(2), "Headliner");
  EXPECT_EQ(list.SongName(2, 0), "Gamma");
  // Flat order is tier by tier, then line order within a tier: Alpha and Beta from tier 0, nothing
  // from tier 1, then Gamma, Delta and Epsilon from tier 2.
  const char* expected[] = {"SONGS/a.sng", "SONGS/b.sng", "SONGS/c.sng", "SONGS/d.sng", "SONGS/e.sng"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.SongAt(i).value_or(""), expected[i]) << i;
  // Past the end: the first song of tier 0.
  EXPECT_EQ(list.SongAt(5).value_or(""), "SONGS/a.sng");
  // A negative index falls back the same way.
  EXPECT_EQ(list.SongAt(-1).value_or(""), "SONGS/a.sng");
}

TEST(SetList, LaterTierNameWinsAndBadTiersAreSkipped) {
  song::SetList list;
  list.LoadFromText(
      "<TIER>:0:First\n"
      "<TIER>:1:Second\n"
      "<TIER>:0:Renamed\n"
      "<TIER>:7:Nowhere\n" // four TIER entries: tiers 0..3; tier 7 names nothing
      "<SONG>:4:Lost:SONGS/x.sng\n"
      "<SONG>:-1:Lost:SONGS/y.sng\n"
      "<SONG>:1:Short\n"
      "<SONG>:1:Kept:SONGS/k.sng\n");
  // A second TIER line for index 0 renames that tier; the tier count follows the number of TIER
  // lines.
  ASSERT_EQ(list.TierCount(), 4);
  EXPECT_EQ(list.TierName(0), "Renamed");
  // Tiers without a name line of their own have empty names.
  EXPECT_EQ(list.TierName(2), "");
  EXPECT_EQ(list.TierName(3), "");
  // Songs naming tier 4 or -1, or missing their path field, are dropped.
  EXPECT_EQ(list.SongCount(), 1);
  EXPECT_EQ(list.SongAt(0).value_or(""), "SONGS/k.sng");
  // Tier 0 is empty: past the end gives the first song there is.
  EXPECT_EQ(list.SongAt(3).value_or(""), "SONGS/k.sng");
}

TEST(SetList, EmptyOrMissingListHasNoSong) {
  song::SetList list;
  // A missing file loads nothing and leaves zero tiers.
  EXPECT_FALSE(list.Load("/nonexistent/setlist.dat"));
  EXPECT_EQ(list.TierCount(), 0);
  EXPECT_FALSE(list.SongAt(0).has_value());
  // Tiers without songs still give no song.
  list.LoadFromText("<TIER>:0:Only a tier\n");
  EXPECT_FALSE(list.SongAt(0).has_value());
}

TEST(SetList, LoadsFromFile) {
  test::TempDir dir;
  // Write returns the full path of the file it created.
  std::string path = dir.Write("SONGS/setlist.dat", "<TIER>:0:Tier\n<SONG>:0:Song:SONGS/song.sng\n");
  song::SetList list;
  ASSERT_TRUE(list.Load(path));
  EXPECT_EQ(list.SongAt(0).value_or(""), "SONGS/song.sng");
}

} // namespace
