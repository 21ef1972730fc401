// Bitmap font width files and advances.

#include <gtest/gtest.h>

#include "render/font.h"
#include "support/temp_dir.h"

namespace {

TEST(FontTest, WidthFileLinesSetWhatTheySay) {
  struct Case {
    const char* line;
    int cell;
    int expected;
  };
  const Case cases[] = {
      {"5: 12", 5, 12},
      {"6 = 9", 6, 9},
      {"7\t\t3", 7, 3},
      {"8:4:99", 8, 4},   // further tokens ignored
      {"9", 9, 0},        // a number alone sets nothing
      {"[Char] 5", 0, 5}, // a longer header token is read as cell 0
      {"[Char 7", 0, 0},  // the exact header is skipped
      {"[Char]", 0, 0},   // header token alone: cell 0, no value
      {"256: 4", 255, 0}, // out of range: ignored
      {"-1: 4", 0, 0},
      {"abc: 6", 0, 6}, // not a number: cell 0
      {"10: x", 10, 0},
      {"11: 99999999999", 11, 2147483647},
      {"12: 3 # comment", 12, 3},
      {"# 13: 3", 13, 0},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string file = dir.Write("font.ini", std::string("[Chars]\n") + c.line + "\n");
    CFont font(file);
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.Width(c.cell), c.expected) << c.line;
  }
}

TEST(FontTest, LastLineWithoutNewlineAndCrLfCount) {
  test::TempDir dir;
  CFont font(dir.Write("f.ini", "[Chars]\r\n0: 10\r\n1: 11"));
  EXPECT_EQ(font.Width(0), 10);
  EXPECT_EQ(font.Width(1), 11);
}

TEST(FontTest, AdvanceAddsExtraSpacingWithinRange) {
  test::TempDir dir;
  CFont font(dir.Write("f.ini", "0: 10\n255: 3\n"));
  font.SetExtraSpacing(4);
  EXPECT_EQ(font.GetAdvance(0), 14);
  EXPECT_EQ(font.GetAdvance(255), 7);
  EXPECT_EQ(font.GetAdvance(1), 4);
  EXPECT_EQ(font.GetAdvance(256), 0);
  EXPECT_EQ(font.GetAdvance(300), 0);
  EXPECT_EQ(font.GetAdvance(-1), 0);
}

TEST(FontTest, MissingFileGivesOnlyTheExtraSpacing) {
  CFont font("/nonexistent/font.ini");
  EXPECT_FALSE(font.IsLoaded());
  font.SetExtraSpacing(3);
  for (int cell : {0, 100, 255}) EXPECT_EQ(font.GetAdvance(cell), 3);
  EXPECT_EQ(font.LineHeight(), -1.0f);
  EXPECT_EQ(font.LetterSpacing(), 0.0f);
}

} // namespace
