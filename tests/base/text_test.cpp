/*
 * Byte-wise ASCII case conversion, case-insensitive equality, and atoi-style leading integer
 * parsing that clamps to the int range.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, CaseConversion) {
  EXPECT_EQ(base::ToUpper("Bone_01 left.tmd"), "BONE_01 LEFT.TMD");
  EXPECT_EQ(base::ToLower("Bone_01 LEFT.TMD"), "bone_01 left.tmd");
  EXPECT_EQ(base::ToUpper(""), "");
  // Bytes above 127 pass through toupper/tolower safely and unchanged.
  EXPECT_EQ(base::ToUpper("\xe9x"), "\xe9X");
  EXPECT_EQ(base::ToLower("\xc9X"), "\xc9x");
}

TEST(Text, EqualsNoCase) {
  EXPECT_TRUE(base::EqualsNoCase(".FBX", ".fbx"));
  EXPECT_TRUE(base::EqualsNoCase("", ""));
  // A trailing space makes the lengths differ, and nothing is trimmed.
  EXPECT_FALSE(base::EqualsNoCase("fbx", "fbx "));
  EXPECT_FALSE(base::EqualsNoCase("obj", "fbx"));
}

TEST(Text, ParseLeadingIntReadsLikeAtoiAndSaturates) {
  // Leading spaces are skipped, an optional sign is accepted, and reading stops at the first
  // non-digit. No digits at all gives 0, and overflow clamps to INT_MAX or INT_MIN.
  const std::pair<const char*, int> cases[] = {
      {"  -12abc", -12},
      {"+7", 7},
      {"", 0},
      {"x1", 0},
      {"-", 0},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"0012", 12},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(base::ParseLeadingInt(text), expected) << text;
}

} // namespace
