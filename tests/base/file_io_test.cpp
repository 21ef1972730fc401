/*
 * Reads a whole file into a byte vector with an optional inclusive size limit; a refused read
 * leaves the vector empty, and missing paths and directories both fail.
 */
#include "base/file_io.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(FileIo, ReadsWholeFilesWithinTheLimit) {
  test::TempDir dir;
  std::string path = dir.Write("big.bin", std::string(64, 'x'));
  std::vector<std::uint8_t> back = {1, 2, 3};
  // The file is 64 bytes, so a limit of 63 fails, and the old contents {1, 2, 3} are cleared
  // rather than left behind.
  EXPECT_FALSE(base::ReadFileBytes(path, back, 63));
  EXPECT_TRUE(back.empty());
  // The limit is inclusive: a 64-byte file passes a limit of 64.
  ASSERT_TRUE(base::ReadFileBytes(path, back, 64));
  EXPECT_EQ(back, std::vector<std::uint8_t>(64, 'x'));

  std::string empty = dir.Write("empty.bin", "");
  back = {1};
  EXPECT_TRUE(base::ReadFileBytes(empty, back));
  EXPECT_TRUE(back.empty());

  EXPECT_FALSE(base::ReadFileBytes(dir.File("missing.bin"), back));
  EXPECT_FALSE(base::ReadFileBytes(dir.Path(), back)); // a directory does not read as a file
}

} // namespace
