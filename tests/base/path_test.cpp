/*
 * Splits a path into directory, file name and lowercased extension, with '/' and '\\' both
 * counting as separators.
 */
#include "base/path.h"

#include <gtest/gtest.h>

namespace {

TEST(Path, DirectoryFileNameAndExtension) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
    const char* extension;
  };
  // The directory keeps its trailing separator, so directory plus file name rebuilds the path in
  // every case, for example "a/b\\" + "c.png". Only the last '.' starts the extension, and the
  // extension is lowercased with its dot.
  const Case cases[] = {
      {"SONGS/rock/chart.SNG", "SONGS/rock/", "chart.SNG", ".sng"},
      {"SONGS\\rock\\chart.sng", "SONGS\\rock\\", "chart.sng", ".sng"},
      // Either separator counts; the last one of either kind cuts.
      {"a/b\\c.png", "a/b\\", "c.png", ".png"},
      {"C:\\maps/sub\\wood.png", "C:\\maps/sub\\", "wood.png", ".png"},
      {"chart.sng", "", "chart.sng", ".sng"},
      {"dir/", "dir/", "", ""},
      {"a/b\\", "a/b\\", "", ""},
      // A '.' in a directory name is no extension.
      {"v1.2/readme", "v1.2/", "readme", ""},
      {"archive.tar.GZ", "", "archive.tar.GZ", ".gz"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::DirectoryPart(c.path), c.directory) << c.path;
    EXPECT_EQ(base::FileNamePart(c.path), c.file) << c.path;
    EXPECT_EQ(base::LowerExtension(c.path), c.extension) << c.path;
  }
}

} // namespace
