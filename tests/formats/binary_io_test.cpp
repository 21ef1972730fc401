/*
 * Checks that ByteWriter and ByteReader agree on every value type, and that short input makes the
 * reader fail and stay failed. Also covers its bounds helpers, and the atomic file write with its
 * temporary-file naming and cleanup. Multi-byte values are little-endian, and a failed reader
 * returns zeros.
 */
#include "formats/binary_io.h"
#include "base/file_io.h"
#include "formats/atomic_write.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using formats::ByteReader;
using formats::ByteWriter;

TEST(BinaryIo, WriterAndReaderAgreeOnEveryType) {
  ByteWriter w;
  w.U8(0xAB);
  w.I8(-5);
  w.U16(0xBEEF);
  w.I16(-1234);
  w.U32(0xDEADBEEF);
  w.I32(-123456789);
  w.F32(-0.375f);
  w.ZString("name");
  // "abc" is padded to 6 bytes, and "toolongtext" is cut to its first 4.
  w.FixedString("abc", 6);
  w.FixedString("toolongtext", 4);

  // Little-endian: U8 0xAB, then I8 −5 as 0xFB, then 0xBEEF as EF BE.
  const std::vector<std::uint8_t> expectedStart = {0xAB, 0xFB, 0xEF, 0xBE};
  ASSERT_GE(w.Size(), 4u);
  EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), w.Data().begin()));

  ByteReader r(w.Data());
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.I8(), -5);
  EXPECT_EQ(r.U16(), 0xBEEF);
  EXPECT_EQ(r.I16(), -1234);
  EXPECT_EQ(r.U32(), 0xDEADBEEFu);
  EXPECT_EQ(r.I32(), -123456789);
  EXPECT_EQ(r.F32(), -0.375f);
  EXPECT_EQ(r.ZString(), "name");
  // The padding is stripped on read.
  EXPECT_EQ(r.FixedString(6), "abc");
  EXPECT_EQ(r.FixedString(4), "tool");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.Failed());
}

TEST(BinaryIo, ShortReadsGiveZeroAndFail) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  struct Case {
    const char* name;
    // A captureless lambda converts to this plain function pointer.
    int (*read)(ByteReader&);
  };
  const Case cases[] = {
      {"U32", [](ByteReader& r) { return int(r.U32()); }},
      {"I32", [](ByteReader& r) { return int(r.I32()); }},
      {"F32", [](ByteReader& r) { return int(r.F32()); }},
      {"FixedString", [](ByteReader& r) { return int(r.FixedString(8).size()); }},
  };
  for (const Case& c : cases) {
    ByteReader r(bytes);
    EXPECT_EQ(c.read(r), 0) << c.name;
    EXPECT_TRUE(r.Failed()) << c.name;
    // Failure is sticky: three bytes remain, yet a one-byte read still gives 0.
    EXPECT_EQ(r.U8(), 0) << c.name << ": nothing is left after a failed read";
  }
}

TEST(BinaryIo, UnterminatedStringFails) {
  const std::vector<std::uint8_t> bytes = {'a', 'b'};
  ByteReader r(bytes);
  // The bytes up to the end are returned, but the missing terminator marks the reader failed.
  EXPECT_EQ(r.ZString(), "ab");
  EXPECT_TRUE(r.Failed());
}

TEST(BinaryIo, FitsBoundsCountsByRemainingBytes) {
  std::vector<std::uint8_t> bytes(100);
  ByteReader r(bytes);
  r.Skip(4);
  // After Skip(4), 96 bytes remain: 32 records of 3 bytes fit exactly, while 33 need 99. A huge
  // count must not wrap the product into a small number, and zero records fit.
  EXPECT_TRUE(r.Fits(32, 3));
  EXPECT_FALSE(r.Fits(33, 3));
  EXPECT_FALSE(r.Fits(0xFFFFFFFFu, 32));
  EXPECT_TRUE(r.Fits(0, 32));
}

TEST(BinaryIo, SeekBeyondEndFails) {
  std::vector<std::uint8_t> bytes(8);
  ByteReader r(bytes);
  // Seeking to the end itself is allowed. One byte further fails and sets the failed state.
  EXPECT_TRUE(r.Seek(8));
  EXPECT_FALSE(r.Seek(9));
  EXPECT_TRUE(r.Failed());
}

TEST(BinaryIo, AtomicWriteReplacesAndReadsBack) {
  test::TempDir dir;
  std::string path = dir.Write("out.bin", "old contents");
  std::vector<std::uint8_t> bytes = {9, 8, 7};
  // The existing file is replaced.
  ASSERT_TRUE(formats::WriteFileAtomic(path, bytes));
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(base::ReadFileBytes(path, back));
  EXPECT_EQ(back, bytes);
}

TEST(BinaryIo, AtomicWriteToMissingDirectoryFailsAndReadRespectsLimit) {
  test::TempDir dir;
  std::vector<std::uint8_t> bytes = {1};
  EXPECT_FALSE(formats::WriteFileAtomic(dir.File("no/such/dir/out.bin"), bytes));
  std::string path = dir.Write("big.bin", std::string(64, 'x'));
  std::vector<std::uint8_t> back;
  // The limit is an inclusive maximum: the 64-byte file fails at 63 and reads at 64.
  EXPECT_FALSE(base::ReadFileBytes(path, back, 63));
  EXPECT_TRUE(base::ReadFileBytes(path, back, 64));
}

TEST(BinaryIo, LeftoversOfAKilledAtomicWriteAreFoundByProcess) {
  test::TempDir dir;
  const std::string model = dir.File("model.tmd");
  // The temporary name is the target plus ".tmp" and the process number.
  EXPECT_EQ(formats::AtomicWriteTempPath(model, 4321), model + ".tmp4321");
  dir.Write("model.tmd.tmp4321", "half a model");
  dir.Write("skin.png.tmp4321", "half an image");
  dir.Write("model.tmd.tmp43210", "another process");
  dir.Write("model.tmd.tmp432", "another process");
  dir.Write("model.tmd", "the old model");
  dir.Write(".tmp4321x", "not a temporary file");
  std::filesystem::create_directory(dir.File("folder.tmp4321"));
  // Only names ending in exactly ".tmp4321" go, so 2 are removed. Longer or shorter numbers,
  // trailing text after the number, and a directory with that ending all stay.
  EXPECT_EQ(formats::RemoveAtomicWriteLeftovers(dir.Path(), 4321), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("model.tmd.tmp4321")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("skin.png.tmp4321")));
  for (const char* kept : {"model.tmd.tmp43210", "model.tmd.tmp432", "model.tmd", ".tmp4321x", "folder.tmp4321"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.File(kept))) << kept;
  }
  // A missing folder counts as nothing removed instead of failing.
  EXPECT_EQ(formats::RemoveAtomicWriteLeftovers(dir.File("no/such/folder"), 4321), 0u);
}

} // namespace
