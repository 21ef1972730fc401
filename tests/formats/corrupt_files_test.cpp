// Truncated and corrupted files are refused with a message, never read out
// of bounds and never allocate from an absurd count.

#include "format_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Reader = std::function<bool(std::span<const std::uint8_t>, std::string*)>;

// Wraps a format's Read function into a uniform Reader. Each call makes a fresh File, so nothing
// parsed by one call reaches the next.
template <class File, class Read>
Reader MakeReader(Read read) {
  return [read](std::span<const std::uint8_t> bytes, std::string* error) {
    File file;
    return read(bytes, file, error);
  };
}

// One Reader per format, so cases of different formats share one table.
const Reader kTmd = MakeReader<formats::TmdFile>(formats::ReadTmd);
const Reader kTsn = MakeReader<formats::TsnFile>(formats::ReadTsn);
const Reader kTsm = MakeReader<formats::TsmFile>(formats::ReadTsm);
const Reader kTsa = MakeReader<formats::TsaFile>(formats::ReadTsa);
const Reader kTam = MakeReader<formats::TamFile>(formats::ReadTam);

// A fixture written by its own writer, together with the reader that must accept it.
struct ValidFile {
  const char* name;
  Bytes bytes;
  Reader read;
};

// Each tsm, tsa and tam version or option is its own entry, so prefixes are tried for every
// optional block layout.
std::vector<ValidFile> ValidFiles() {
  return {
      {"tmd", formats::WriteTmd(test::FixtureTmd()), kTmd},
      {"tsn", formats::WriteTsn(test::FixtureTsn()), kTsn},
      {"tsm v2", formats::WriteTsm(test::FixtureTsm(true)), kTsm},
      {"tsm v1", formats::WriteTsm(test::FixtureTsm(false)), kTsm},
      {"tsa", formats::WriteTsa(test::FixtureTsa(true)), kTsa},
      {"tsa without tags", formats::WriteTsa(test::FixtureTsa(false)), kTsa},
      {"tam v1", formats::WriteTam(test::FixtureTam(1)), kTam},
      {"tam v2", formats::WriteTam(test::FixtureTam(2)), kTam},
      {"tam v3", formats::WriteTam(test::FixtureTam(3)), kTam},
      {"tam v4", formats::WriteTam(test::FixtureTam(4)), kTam},
  };
}

TEST(CorruptFiles, EveryProperPrefixIsRefused) {
  for (const ValidFile& file : ValidFiles()) {
    // The whole file must read first, with a null error pointer, so each later refusal comes from
    // the truncation alone.
    ASSERT_TRUE(file.read(file.bytes, nullptr)) << file.name;
    // Every length from 0 up to size − 1, the empty input included, must be refused.
    for (std::size_t length = 0; length < file.bytes.size(); ++length) {
      // A copy of exactly `length` bytes, so the sanitizer sees any overread.
      Bytes prefix(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(length));
      std::string error;
      ASSERT_FALSE(file.read(prefix, &error)) << file.name << " prefix of " << length << " bytes";
      // Each refusal must also set a message.
      ASSERT_FALSE(error.empty()) << file.name << " prefix of " << length << " bytes";
    }
  }
}

// One damaged input and a piece of text that its error message must contain.
struct Corruption {
  const char* what;
  Bytes bytes;
  Reader read;
  const char* expectedError;
};

// Takes the bytes by value, so each case patches its own copy and the fixture bytes stay intact.
Bytes Patched(Bytes bytes, std::size_t offset, std::uint32_t value) {
  test::PatchU32(bytes, offset, value);
  return bytes;
}

// Edits a copy of a fixture and runs it through the writer, so only the chosen field differs from
// a written fixture.
template <class File, class Write, class Change>
Bytes Changed(File file, Write write, Change change) {
  change(file);
  return write(file);
}

std::vector<Corruption> TmdAndTsnCorruptions() {
  const formats::TmdFile tmd = test::FixtureTmd();
  const Bytes tmdBytes = formats::WriteTmd(tmd);
  auto tmdWith = [&](auto change) { return Changed(tmd, formats::WriteTmd, change); };
  const Bytes tsnBytes = formats::WriteTsn(test::FixtureTsn());
  // The patched offsets are where each case name says its count sits. The full mesh has 4
  // vertices, 4 coordinates, 2 normals and 6 corners, so the indices 4, 4, 2 and 6 are each one
  // past the end. Clearing uvs leaves cornerUV pointing into an empty table, and index 9 in the
  // second set is past the same four entries.
  return {
      {"absurd mesh count", Patched(tmdBytes, 4, 0xFFFFFFFF), kTmd, "mesh count"},
      {"absurd texture count", Patched(tmdBytes, 24, 0x40000000), kTmd, "texture count"},
      {"corner beyond the vertices", tmdWith([](auto& f) { f.meshes[0].cornerVertex[5] = 4; }), kTmd,
       "beyond the vertex count"},
      {"corner beyond the coordinates", tmdWith([](auto& f) { f.meshes[0].cornerUV[0] = 4; }), kTmd,
       "beyond the count"},
      {"corner beyond the normals", tmdWith([](auto& f) { f.meshes[0].cornerNormal[1] = 2; }), kTmd,
       "beyond the normal count"},
      {"face beyond the corners", tmdWith([](auto& f) { f.meshes[0].groups[1].faces[0][2] = 6; }), kTmd,
       "beyond the corner count"},
      {"texture indices without a table", tmdWith([](auto& f) { f.meshes[0].uvs.clear(); }), kTmd, "beyond the count"},
      {"second set beyond the coordinates",
       Changed(test::FixtureTsn(), formats::WriteTsn, [](auto& f) { f.meshes[0].cornerUV2[2] = 9; }), kTsn,
       "beyond the count"},
      {"scene truncated in its colours", Bytes(tsnBytes.begin(), tsnBytes.begin() + 20), kTsn, "file ends"},
  };
}

std::vector<Corruption> TsmCorruptions() {
  const formats::TsmFile tsm = test::FixtureTsm();
  const Bytes bytes = formats::WriteTsm(tsm);
  // Offset of the first mesh's name, m_body, from which the block offsets below count. If the name
  // were absent, Find returns the size and PatchU32's at() throws.
  const std::size_t block = test::Find(bytes, "m_body");
  auto with = [&](auto change) { return Changed(tsm, formats::WriteTsm, change); };
  // The hat has 3 vertices and there are 3 bones, so index 3 is past each. Giving bone 0 parent 1
  // closes the loop 0 → 1 → 2 → 0, since Spine's parent is Pelvis and Pelvis's is Root. The
  // influence count sits at block + 164: 100 header bytes, two 16-byte triangles and four 8-byte
  // coordinates.
  return {
      {"vertexTotal differs from the blocks", Patched(bytes, 13, 6), kTsm, "vertexTotal"},
      {"absurd mesh count", Patched(bytes, 9, 0x01000000), kTsm, "mesh count"},
      {"end offset 0", Patched(bytes, block + 96, 0), kTsm, "end offset"},
      {"end offset past the file", Patched(bytes, block + 96, 0x7FFFFFF0), kTsm, "end offset"},
      {"triangles inside the header", Patched(bytes, block + 80, 50), kTsm, "outside its block"},
      {"coordinates past the block", Patched(bytes, block + 88, 0xFFFFFFF0), kTsm, "outside its block"},
      // The first vertex's influence count: after the header, two triangles
      // and four texture coordinates.
      {"absurd influence count", Patched(bytes, block + 100 + 2 * 16 + 4 * 8, 0x10000000), kTsm,
       "past the end of its block"},
      {"triangle beyond the vertices", with([](auto& f) { f.meshes[1].triangles[0].vertices[2] = 3; }), kTsm,
       "beyond the vertex count"},
      {"influence beyond the bones", with([](auto& f) { f.meshes[0].influences[4].bone = 3; }), kTsm,
       "influence refers to bone 3"},
      {"parent beyond the bones", with([](auto& f) { f.bones[1].parent = 3; }), kTsm, "parent"},
      {"parent below -1", with([](auto& f) { f.bones[1].parent = -2; }), kTsm, "parent"},
      {"parents in a cycle", with([](auto& f) { f.bones[0].parent = 1; }), kTsm, "cycle"},
      {"bone its own parent", with([](auto& f) { f.bones[2].parent = 2; }), kTsm, "cycle"},
  };
}

std::vector<Corruption> TsaCorruptions() {
  const Bytes bytes = formats::WriteTsa(test::FixtureTsa());
  // 40 samples × 2 tags = 80 transform records, more than the file holds. The bone count is found
  // by counting back from the end: six 30-byte records, 12 bytes of names ("Pelvis" and "Root"
  // with their terminators, 7 + 5), then the 4-byte count itself.
  return {
      {"absurd tag count", Patched(bytes, 17, 0xFFFFFFFF), kTsa, "tag count"},
      {"absurd sample count", Patched(bytes, 21, 0xFFFFFFFF), kTsa, "sample count"},
      {"samples × tags beyond the file", Patched(bytes, 21, 40), kTsa, "transform record count"},
      // boneCount sits before two names ("Pelvis", "Root") and six records.
      {"absurd bone count", Patched(bytes, bytes.size() - 12 - 6 * 30 - 4, 0xFFFFFFF0), kTsa, "bone count"},
  };
}

std::vector<Corruption> TamCorruptions() {
  // Version 4, so the frame map and tag user text are in the byte layout.
  const formats::TamFile tam = test::FixtureTam(4);
  const Bytes bytes = formats::WriteTam(tam);
  const std::size_t board = test::Find(bytes, "board");
  auto with = [&](auto change) { return Changed(tam, formats::WriteTam, change); };
  // board has 3 vertices, so vertex 3 is past it. vertexTotal 4 is less than the 3 + 2 vertices
  // the surfaces hold. Offsets from board's name are those of the field each case names.
  return {
      {"divisor 0", with([](auto& f) { f.divisor = 0; }), kTam, "divisor is 0"},
      {"frame count 0", with([](auto& f) { f.frameCount = 0; }), kTam, "frame count is 0"},
      {"negative material", with([](auto& f) { f.surfaces[0].triangles[1].material = -1; }), kTam, "negative material"},
      {"triangle vertex beyond the surface", with([](auto& f) { f.surfaces[0].triangles[0].vertices[1] = 3; }), kTam,
       "refers to vertex 3"},
      {"negative triangle vertex", with([](auto& f) { f.surfaces[0].triangles[0].vertices[0] = -1; }), kTam,
       "refers to vertex -1"},
      {"surface with more frames than the file", with([](auto& f) {
         // Three frames of two vertices each (6 vertices), so only the frame count disagrees with
         // the file's 2.
         f.surfaces[1].frameCount = 3;
         f.surfaces[1].vertices.resize(6);
       }),
       kTam, "frames of the file"},
      {"surfaces beyond vertexTotal", Patched(bytes, 29, 4), kTam, "more vertices than vertexTotal"},
      {"absurd surface count", Patched(bytes, 25, 0x7FFFFFFF), kTam, "surface count"},
      {"absurd tag count", Patched(bytes, 21, 0x7FFFFFFF), kTam, "tag count"},
      {"end offset 0", Patched(bytes, board + 100, 0), kTam, "end offset 0"},
      {"negative end offset", Patched(bytes, board + 100, static_cast<std::uint32_t>(-4)), kTam, "end offset -4"},
      {"end offset past the file", Patched(bytes, board + 100, 0x7FFFFFFF), kTam, "outside the file"},
      {"negative vertex count", Patched(bytes, board + 76, 0xFFFFFFFF), kTam, "negative"},
      {"coordinates before the surface", Patched(bytes, board + 92, static_cast<std::uint32_t>(-8)), kTam,
       "outside its surface"},
      {"vertices past the surface", Patched(bytes, board + 96, 0x100), kTam, "outside its surface"},
  };
}

TEST(CorruptFiles, BadCountsIndicesAndOffsetsAreRefused) {
  std::vector<Corruption> cases = TmdAndTsnCorruptions();
  for (auto list : {TsmCorruptions(), TsaCorruptions(), TamCorruptions()})
    cases.insert(cases.end(), list.begin(), list.end());
  for (const Corruption& c : cases) {
    std::string error;
    EXPECT_FALSE(c.read(c.bytes, &error)) << c.what;
    // The message must contain the expected text, so a refusal for another reason fails the case.
    EXPECT_NE(error.find(c.expectedError), std::string::npos) << c.what << ": " << error;
  }
}

} // namespace
