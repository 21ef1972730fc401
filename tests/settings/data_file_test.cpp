/*
 * Checks that CDataFile turns its bracket-and-angle text format into a tree of DataNode sections
 * and entries, identically from a string through FromText and from a file on disk, and that its
 * lookups and the Entry* value readers stay inside the parsed data. Describe flattens a whole tree
 * into one line, so each grammar case compares against a single literal. Separate tests pin the
 * depth limit kMaxDepth and the atoi- and atof-like behaviour of AtoI and AtoF, including clamping
 * and views that do not end in a NUL.
 */
#include "settings/data_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A compact picture of a tree: "NAME(v1,v2){child;child}".
std::string Describe(const DataNode& node) {
  // Prints the name, then any values in parentheses joined by commas, then any children in braces
  // joined by semicolons, recursing into each child; a section PARTICLE holding the entry
  // NAME:Spark prints as PARTICLE{NAME(Spark)}. A node with neither values nor children prints as
  // its bare name, so an empty section and a valueless entry look the same.
  std::string text = node.name;
  if (!node.values.empty()) {
    text += '(';
    for (std::size_t i = 0; i < node.values.size(); ++i) text += (i ? "," : "") + node.values[i];
    text += ')';
  }
  if (!node.children.empty()) {
    text += '{';
    for (std::size_t i = 0; i < node.children.size(); ++i) text += (i ? ";" : "") + Describe(node.children[i]);
    text += '}';
  }
  return text;
}

std::string Describe(const CDataFile& file) {
  std::string text;
  // Top-level nodes are joined by single spaces, so A{K(1)} TOP(2) means two nodes at the top
  // level.
  for (std::size_t i = 0; i < file.Sections().size(); ++i) text += (i ? " " : "") + Describe(file.Sections()[i]);
  return text;
}

TEST(DataFile, Grammar) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // Cases worth tracing: [/B] closes [A] without comparing names; a closer with nothing open
  // becomes a section named /PARTICLE; [] and <> produce nothing; lines starting ab: or KEY: are
  // dropped whole; <[X]> is read as an entry because the angle check runs first; a # cuts the
  // value but keeps the space before it, giving 1 followed by a space.
  const Case cases[] = {
      {"section with entries", "[PARTICLE]\n<NAME>:Spark\n<GRAVITY>:0:-1.5:0\n[/PARTICLE]\n",
       "PARTICLE{NAME(Spark);GRAVITY(0,-1.5,0)}"},
      {"closer name is not compared", "[A]\n<K>:1\n[/B]\n<TOP>:2\n", "A{K(1)} TOP(2)"},
      {"closer at top level opens a section", "[/PARTICLE]\n<K>:1\n", "/PARTICLE{K(1)}"},
      {"nested sections", "[SONG]\n[NOTES]\n<N>:1\n[/NOTES]\n<AFTER>:x\n[/SONG]\n", "SONG{NOTES{N(1)};AFTER(x)}"},
      {"end of file closes open sections", "[A]\n[B]\n<K>:v", "A{B{K(v)}}"},
      {"two-character forms ignored", "[]\n<>\n[A]\n<>:1\n<B>:2\n", "A{B(2)}"},
      {"shortest entry", "<A>:1\n", "A(1)"},
      {"short and unknown first tokens drop the line", "ab:[X]\nKEY:<Y>\n<Z>:ok\n", "Z(ok)"},
      {"entry check comes before brackets", "<[X]>:1\n", "[X](1)"},
      {"closer ignores the rest of the line", "[A]\n[/A]:<K>:1\n", "A"},
      {"comments and CR LF", "# header\r\n[A]\r\n<K>:1 # note\r\n[/A]\r\n", "A{K(1 )}"},
      {"entry without values", "<FLAG>\n", "FLAG"},
      {"case-sensitive names kept as written", "[Song]\n<key>:V\n", "Song{key(V)}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(CDataFile::FromText(c.text)), c.expected) << c.name;
    // Each case is also written to a fresh temporary directory and loaded through the constructor,
    // which must report Opened and build the same tree.
    test::TempDir dir;
    CDataFile fromFile(dir.Write("file.dat", c.text));
    EXPECT_TRUE(fromFile.Opened());
    EXPECT_EQ(Describe(fromFile), c.expected) << c.name << " (file)";
  }
}

// Names match exactly, including case. FindSection returns the first GLOW, and GetSection counts
// only sections with that name, so index 1 is the third section in the file; indexes past the end
// or below zero give nullptr. Of the two NAME entries, the first is returned.
TEST(DataFile, LookupsAreExactAndFirstMatch) {
  CDataFile file = CDataFile::FromText(
      "[GLOW]\n<NAME>:first\n<NAME>:second\n[/GLOW]\n"
      "[OTHER]\n[/OTHER]\n"
      "[GLOW]\n<NAME>:third\n[/GLOW]\n");
  EXPECT_EQ(file.CountSections("GLOW"), 2);
  EXPECT_EQ(file.CountSections("glow"), 0);
  EXPECT_EQ(file.CountSections("MISSING"), 0);
  const DataNode* first = file.FindSection("GLOW");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*EntryText(CDataFile::FindEntry(*first, "NAME"), 0), "first");
  const DataNode* second = file.GetSection("GLOW", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*EntryText(CDataFile::FindEntry(second, "NAME"), 0), "third");
  EXPECT_EQ(file.GetSection("GLOW", 2), nullptr);
  EXPECT_EQ(file.GetSection("GLOW", -1), nullptr);
  EXPECT_EQ(file.FindSection("MISSING"), nullptr);
  EXPECT_EQ(CDataFile::FindEntry(*first, "name"), nullptr);
  // FindEntry also takes a pointer, and a null pointer yields nullptr instead of a lookup.
  EXPECT_EQ(CDataFile::FindEntry(nullptr, "NAME"), nullptr);
}

TEST(DataFile, MissingFileIsEmpty) {
  test::TempDir dir;
  CDataFile file(dir.File("nothing.dat"));
  EXPECT_FALSE(file.Opened());
  EXPECT_TRUE(file.Sections().empty());
  EXPECT_EQ(file.FindSection("A"), nullptr);
}

// Builds kMaxDepth + 50 nested S sections, each holding K set to its depth, then closes them all.
// Only kMaxDepth levels are kept, and the walk reaches each nested section through FindEntry, so
// entry lookup matches child sections too.
TEST(DataFile, DeepNestingIsBoundedAndBalanced) {
  std::string text;
  const int depth = CDataFile::kMaxDepth + 50;
  for (int i = 0; i < depth; ++i) text += "[S]\n<K>:" + std::to_string(i) + "\n";
  for (int i = 0; i < depth; ++i) text += "[/S]\n";
  text += "<AFTER>:1\n";
  CDataFile file = CDataFile::FromText(text);
  ASSERT_EQ(file.Sections().size(), 2u);
  int levels = 0;
  for (const DataNode* node = &file.Sections()[0]; node; ++levels) {
    EXPECT_EQ(EntryInt(CDataFile::FindEntry(*node, "K"), 0, -1), levels);
    node = CDataFile::FindEntry(*node, "S");
  }
  EXPECT_EQ(levels, CDataFile::kMaxDepth);
  // The skipped sections' closers are consumed by them, so the entry after
  // the last closer lands at the top level.
  EXPECT_EQ(file.Sections()[1].name, "AFTER");
}

// The values are 3, 2.5, x and 1 with a trailing space. x reads as 0, and the flag at index 0
// holding 3 reads false, so a flag is not just any nonzero number. Index 4 and beyond return the
// caller's fallback, or nullptr for text. The root copy is needed because FindEntry searches a
// node's children.
TEST(DataFile, EntryValuesNeverReadPastTheList) {
  CDataFile file = CDataFile::FromText("<V>:3:2.5:x:1 \n<NONE>\n");
  DataNode root;
  root.children = file.Sections();
  const DataNode* entry = CDataFile::FindEntry(root, "V");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(EntryInt(entry, 0, -1), 3);
  EXPECT_FLOAT_EQ(EntryFloat(entry, 1, -1.0f), 2.5f);
  EXPECT_EQ(EntryInt(entry, 2, -1), 0);
  EXPECT_TRUE(EntryFlag(entry, 3, false));
  EXPECT_FALSE(EntryFlag(entry, 0, true));
  EXPECT_EQ(EntryInt(entry, 4, 77), 77);
  EXPECT_FLOAT_EQ(EntryFloat(entry, 99, 1.5f), 1.5f);
  EXPECT_TRUE(EntryFlag(entry, 4, true));
  EXPECT_EQ(EntryText(entry, 4), nullptr);
  const DataNode* none = CDataFile::FindEntry(root, "NONE");
  EXPECT_EQ(EntryInt(none, 0, 5), 5);
  EXPECT_EQ(EntryInt(nullptr, 0, 6), 6);
  EXPECT_EQ(EntryText(nullptr, 0), nullptr);
}

// AtoI skips leading whitespace, takes one sign and the digits up to the first non-digit, reads no
// hex prefix, and clamps to INT_MAX or INT_MIN, so 2147483648 gives INT_MAX.
TEST(NumberConversion, AtoiSemantics) {
  const std::pair<std::string_view, int> cases[] = {
      {"42", 42},
      {"  -17xyz", -17},
      {"\t+8", 8},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"1 ", 1},
      {"3.9", 3},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999999999999999999", INT_MIN},
      {"0x10", 0},
  };
  for (auto [text, value] : cases) EXPECT_EQ(AtoI(text), value) << text;
}

// AtoF accepts exponents and a leading dot, underflows to 0, overflows to a signed infinity and
// parses nan.
TEST(NumberConversion, AtofSemantics) {
  const std::pair<std::string_view, float> cases[] = {
      {"1.21", 1.21f}, {" -2.5e1junk", -25.0f}, {"abc", 0.0f}, {"", 0.0f}, {".5", 0.5f}, {"7", 7.0f}, {"1e-60", 0.0f},
  };
  for (auto [text, value] : cases) EXPECT_FLOAT_EQ(AtoF(text), value) << text;
  EXPECT_TRUE(std::isinf(AtoF("1e300")) && AtoF("1e300") > 0);
  EXPECT_TRUE(std::isinf(AtoF("-1e300")) && AtoF("-1e300") < 0);
  EXPECT_TRUE(std::isinf(AtoF("1e99999")));
  EXPECT_TRUE(std::isnan(AtoF("nan")));
  // A view that is not terminated where it ends.
  std::string_view cut = std::string_view("12345").substr(0, 2);
  // Conversion stops at the view's end, giving 12 instead of reading on to 12345.
  EXPECT_FLOAT_EQ(AtoF(cut), 12.0f);
  EXPECT_EQ(AtoI(cut), 12);
}

} // namespace
