/*
 * Checks path handling: separator cleanup, lookups that ignore letter case and match the spelling
 * on disk, creation of missing components, MakeAbsolute's choice of names to prefix, and the
 * global list of files a read asked for but did not find. Each test works in its own
 * test::TempDir.
 */
#include "platform/file_system.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(FileSystem, NormalizeSeparators) {
  // Backslashes become slashes, runs of separators collapse to one, and an empty path stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"A\\B\\c.png", "A/B/c.png"},
      {"a//b///c", "a/b/c"},
      {"\\\\x\\\\y", "/x/y"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(platform::NormalizeSeparators(in), out) << in;
}

TEST(FileSystem, ResolvesAnyLetterCaseAndSeparator) {
  test::TempDir dir;
  dir.Write("Songs/Rock/Chart.sng", "x");
  const char* names[] = {"SONGS/ROCK/CHART.SNG", "songs\\rock\\chart.sng", "Songs//Rock//Chart.sng",
                         "sOnGs/Rock\\cHaRt.SnG"};
  for (const char* name : names) {
    std::string full = dir.Path() + name;
    EXPECT_TRUE(platform::FileExists(full)) << name;
    // Every spelling resolves to the spelling on disk, under the directory's own path.
    EXPECT_EQ(platform::ResolvePath(full), dir.Path() + "Songs/Rock/Chart.sng") << name;
  }
  EXPECT_FALSE(platform::FileExists(dir.Path() + "SONGS/ROCK/OTHER.SNG"));
}

TEST(FileSystem, ExactSpellingWinsAndNewFilesAreFound) {
  test::TempDir dir;
  dir.Write("data/a.txt", "lower");
  EXPECT_FALSE(platform::FileExists(dir.Path() + "DATA/B.TXT"));
  dir.Write("data/b.txt", "later"); // created after the listing was cached
  // A lookup that failed earlier in the same directory does not hide a file created since.
  EXPECT_TRUE(platform::FileExists(dir.Path() + "DATA/B.TXT"));
  std::vector<std::uint8_t> bytes;
  // Reading resolves letter case and backslashes the same way.
  ASSERT_TRUE(platform::ReadFile(dir.Path() + "Data\\B.Txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "later");
}

TEST(FileSystem, MissingComponentsAreKeptForCreation) {
  test::TempDir dir;
  dir.Write("Shots/keep.txt", "");
  // The existing component takes its disk spelling, and the missing last one is kept as written.
  EXPECT_EQ(platform::ResolvePath(dir.Path() + "SHOTS/new.bmp"), dir.Path() + "Shots/new.bmp");
  ASSERT_TRUE(platform::CreateDirectories(dir.Path() + "SHOTS\\A\\B"));
  EXPECT_TRUE(platform::IsDirectory(dir.Path() + "Shots/A/B"));
  auto entries = platform::ListDirectory(dir.Path() + "shots");
  // The two entries are keep.txt and the new directory A.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(platform::FileExists(dir.Path() + "SHOTS/A")); // a directory is not a file
}

TEST(FileSystem, MakeAbsolutePrefixesOnlyNamesThatDoNotOpen) {
  test::TempDir dir;
  dir.Write("here.txt", "x");
  std::string existing = dir.File("here.txt");
  // Only the relative name gains the base. Empty names, drive-letter paths, URLs, absolute paths
  // and a name that already opens are returned unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"SONGS/a.sng", "/base/SONGS/a.sng"},     {"", ""},
      {"C:\\Games\\a.sng", "C:\\Games\\a.sng"}, {"http://x", "http://x"},
      {"/abs/missing.sng", "/abs/missing.sng"}, {existing, existing},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(platform::MakeAbsolute(name, "/base/"), expected) << name;
}

TEST(FileSystem, ReadsOfAbsentFilesAreCountedAsMissing) {
  test::TempDir dir;
  dir.Write("Data/here.txt", "x");
  // The list is global, so it is cleared first to drop misses from earlier tests.
  platform::ResetMissingFiles();
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(platform::ReadFile(dir.Path() + "DATA/HERE.TXT", bytes));
  EXPECT_FALSE(platform::FileExists(dir.Path() + "DATA/PROBE.TXT")); // probing is not a request
  EXPECT_EQ(platform::MissingFileCount(), 0u);
  EXPECT_FALSE(platform::ReadFile(dir.Path() + "DATA/GONE.TXT", bytes));
  std::FILE* file = platform::OpenFile(dir.Path() + "Data/new.txt", "wb"); // writing creates, never a miss
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // Only the failed ReadFile counts, and it is recorded with the spelling the caller used.
  EXPECT_EQ(platform::MissingFileCount(), 1u);
  ASSERT_EQ(platform::MissingFiles().size(), 1u);
  EXPECT_EQ(platform::MissingFiles()[0], dir.Path() + "DATA/GONE.TXT");
  platform::ResetMissingFiles();
  EXPECT_EQ(platform::MissingFileCount(), 0u);
}

} // namespace
