/*
 * Tests the text reader that cuts a file into lines of tokens, and the in-memory splitter that
 * follows the same rules. Table cases are written to a temp file and read through ReadAll, which
 * gathers each delivered line until the reader reports end of input. Other tests cover open
 * failures, letter-case path lookup and reopening, the token queue's append and empty-read
 * behaviour, overlong lines, and random bytes.
 */
#include "settings/text_reader.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::vector<std::string>>;

// Data-file delimiters: colon, newline, tab and carriage return, so a comma stays inside a token.
constexpr std::string_view kDataDelimiters = ":\n\t\r";
// Config delimiters add the comma, so "SCREENWIDTH,800" splits into two tokens.
constexpr std::string_view kConfigDelimiters = ":,\n\t\r";

// Reads a file with the calling pattern every reader uses and returns the
// token list of each delivered line (empty lists included).
Lines ReadAll(const std::string& path, std::string_view delimiters) {
  CTextReader reader;
  reader.Open(path);
  Lines lines;
  TokenQueue queue;
  // The guard caps the loop at 10000 reads, so a reader that never reaches end of input fails the
  // test instead of hanging it.
  for (int guard = 0; guard < 10000; ++guard) {
    reader.ReadTokens(queue, delimiters);
    // End of input is checked before the line is kept, so the read that finds the end adds
    // nothing. The cases show a final line without a newline is still delivered.
    if (reader.IsEof()) break;
    lines.emplace_back(queue.begin(), queue.end());
    // ReadTokens appends to the queue, so without this each line would also carry every earlier
    // line's tokens.
    queue.Clear();
  }
  return lines;
}

TEST(TextReader, CutsLinesIntoTokens) {
  struct Case {
    const char* name;
    std::string contents;
    std::string_view delimiters;
    Lines expected;
  };
  const Case cases[] = {
      {"plain lines",
       "<NAME>:Fire\n<GRAVITY>:0:-9.8:0\n",
       kDataDelimiters,
       {{"<NAME>", "Fire"}, {"<GRAVITY>", "0", "-9.8", "0"}}},
      {"last line without newline is delivered", "A:1\nB:2", kDataDelimiters, {{"A", "1"}, {"B", "2"}}},
      {"single line without newline", "ONLY", kDataDelimiters, {{"ONLY"}}},
      {"trailing newline adds no line", "A\n", kDataDelimiters, {{"A"}}},
      {"empty file", "", kDataDelimiters, {}},
      {"whole-line comments produce nothing", "# one\n#two\nA\n# last", kDataDelimiters, {{"A"}}},
      {"comment after a value keeps the blank", "<SIZE>:4 # metres\n", kDataDelimiters, {{"<SIZE>", "4 "}}},
      {"comment cuts mid token", "AB#CD:EF\n", kDataDelimiters, {{"AB"}}},
      {"CR LF reads like LF", "A:1\r\nB:2\r\n", kDataDelimiters, {{"A", "1"}, {"B", "2"}}},
      {"NUL ends a line", std::string("A:1\0B:2\n", 8), kDataDelimiters, {{"A", "1"}, {"B", "2"}}},
      {"runs of delimiters give no empty tokens", ":::A::\t\tB:::\n", kDataDelimiters, {{"A", "B"}}},
      {"only delimiters give an empty line", ":::\n\nA\n", kDataDelimiters, {{}, {}, {"A"}}},
      {"comment line then empty line", "#c\n\nA\n", kDataDelimiters, {{}, {"A"}}},
      {"space is part of a token", "<TITLE>:Some Band Name\n", kDataDelimiters, {{"<TITLE>", "Some Band Name"}}},
      {"comma separates in the config set", "SCREENWIDTH,800\n", kConfigDelimiters, {{"SCREENWIDTH", "800"}}},
      {"comma is text in the data set", "A,B\n", kDataDelimiters, {{"A,B"}}},
      {"font set splits at blanks and equals", "char id=65 x=3\n", " \t\n\r:=", {{"char", "id", "65", "x", "3"}}},
  };
  // Each case gets its own temp directory, and the case name is streamed into any failure message.
  for (const Case& c : cases) {
    test::TempDir dir;
    std::string path = dir.Write("file.txt", c.contents);
    EXPECT_EQ(ReadAll(path, c.delimiters), c.expected) << c.name;
  }
}

TEST(TextReader, MissingFileIsAtEndAtOnce) {
  test::TempDir dir;
  CTextReader reader;
  EXPECT_FALSE(reader.Open(dir.File("missing.txt")));
  TokenQueue queue;
  reader.ReadTokens(queue, kDataDelimiters);
  EXPECT_TRUE(reader.IsEof());
  EXPECT_TRUE(queue.Empty());

  // A directory cannot be opened as a file, so Open fails and the reader is at end at once, as
  // with a missing file.
  std::filesystem::create_directory(dir.File("folder.dat"));
  EXPECT_FALSE(reader.Open(dir.File("folder.dat")));
  EXPECT_TRUE(reader.IsEof());

  // A reader that never opened anything counts as at end, and ReadLine gives an empty string.
  CTextReader neverOpened;
  EXPECT_TRUE(neverOpened.IsEof());
  EXPECT_EQ(neverOpened.ReadLine(), "");
}

TEST(TextReader, OpensByAnyLetterCaseAndReopens) {
  test::TempDir dir;
  dir.Write("Data/List.DAT", "A\n");
  dir.Write("other.txt", "B\n");
  CTextReader reader;
  // The letter case and the backslash separator differ from the written "Data/List.DAT", yet Open
  // finds the file.
  ASSERT_TRUE(reader.Open(dir.Path() + "DATA\\list.dat"));
  EXPECT_EQ(reader.ReadLine(), "A");
  // Reading past the last line gives an empty string and sets end of input.
  EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_TRUE(reader.IsEof());
  // Opening another file clears the end-of-input state.
  ASSERT_TRUE(reader.Open(dir.File("other.txt")));
  EXPECT_FALSE(reader.IsEof());
  EXPECT_EQ(reader.ReadLine(), "B");
}

TEST(TextReader, ReaderAppendsWithoutClearing) {
  test::TempDir dir;
  std::string path = dir.Write("f.txt", "A:B\nC\n");
  CTextReader reader;
  ASSERT_TRUE(reader.Open(path));
  TokenQueue queue;
  reader.ReadTokens(queue, kDataDelimiters);
  reader.ReadTokens(queue, kDataDelimiters);
  // Both reads appended to the same queue: A and B from the first line, then C.
  ASSERT_EQ(queue.Size(), 3u);
  // Take returns the front token and removes it, while Front only looks.
  EXPECT_EQ(queue.Take(), "A");
  EXPECT_EQ(queue.Front(), "B");
  queue.Pop();
  queue.Pop();
  EXPECT_TRUE(queue.Empty());
  // Reading an empty queue is safe.
  EXPECT_EQ(queue.Front(), "");
  queue.Pop();
  EXPECT_EQ(queue.Take(), "");
  EXPECT_EQ(queue.At(5), "");
}

TEST(TextReader, HugeLinesAreCutAndReadingGoesOn) {
  test::TempDir dir;
  // The long run has no delimiter before ":tail", so it is one overlong line.
  std::string huge(CTextReader::kMaxLineLength * 3, 'x');
  std::string path = dir.Write("f.txt", "A\n" + huge + ":tail\nB\n");
  Lines lines = ReadAll(path, kDataDelimiters);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::vector<std::string>{"A"});
  ASSERT_EQ(lines[1].size(), 1u);
  // The line comes back as one token cut to exactly kMaxLineLength, and ":tail" is dropped with
  // the rest of it. The next line, B, still reads normally.
  EXPECT_EQ(lines[1][0].size(), CTextReader::kMaxLineLength);
  EXPECT_EQ(lines[2], std::vector<std::string>{"B"});
}

TEST(TextReader, BinaryGarbageReadsWithoutTrouble) {
  test::TempDir dir;
  std::string garbage;
  // A fixed seed makes the bytes the same on every run; each byte comes from bits 16 and up of the
  // state.
  unsigned state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  std::string path = dir.Write("f.bin", garbage);
  Lines lines = ReadAll(path, kDataDelimiters);
  for (const auto& line : lines) {
    for (const std::string& token : line) {
      EXPECT_FALSE(token.empty());
      // The length 6 keeps the NUL inside the view. No token may hold a delimiter, a comment mark
      // or a NUL.
      EXPECT_EQ(token.find_first_of(std::string_view(":\n\t\r#\0", 6)), std::string::npos);
    }
  }
}

TEST(SplitTokens, SameRulesInMemory) {
  struct Case {
    std::string_view text;
    std::string_view delimiters;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the quick  brown fox", " ", {"the", "quick", "brown", "fox"}},
      {"  leading and trailing  ", " ", {"leading", "and", "trailing"}},
      {"", " ", {}},
      {"   ", " ", {}},
      {"value # comment", ":", {"value "}},
      {"#all comment", ":", {}},
      {"a:b,c", ":,", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    TokenQueue queue;
    // "kept" is pushed first to show that SplitTokens appends and leaves existing entries in
    // place.
    queue.Push("kept");
    SplitTokens(queue, c.text, c.delimiters);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(std::vector<std::string>(queue.begin(), queue.end()), expected) << c.text;
  }
}

} // namespace
