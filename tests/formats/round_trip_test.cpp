// Writer → reader → writer must reproduce the same bytes, and the reader must
// give back exactly the records written, for fixtures that use every
// optional block of each format.

#include "format_fixtures.h"

#include <gtest/gtest.h>

namespace {

template <class File, class Read, class Write>
void ExpectRoundTrip(const File& fixture, Read read, Write write, const char* what) {
  SCOPED_TRACE(what);
  std::vector<std::uint8_t> first = write(fixture);
  File parsed;
  std::string error = "not set";
  ASSERT_TRUE(read(first, parsed, &error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(parsed == fixture) << "the reader did not return the records written";
  EXPECT_EQ(write(parsed), first);
}

TEST(FormatRoundTrip, Tmd) {
  ExpectRoundTrip(test::FixtureTmd(), formats::ReadTmd, formats::WriteTmd, "full model");
  ExpectRoundTrip(formats::TmdFile{}, formats::ReadTmd, formats::WriteTmd, "empty model");
}

TEST(FormatRoundTrip, Tsn) {
  ExpectRoundTrip(test::FixtureTsn(), formats::ReadTsn, formats::WriteTsn, "full scene");
  ExpectRoundTrip(formats::TsnFile{}, formats::ReadTsn, formats::WriteTsn, "empty scene");
}

TEST(FormatRoundTrip, Tsm) {
  ExpectRoundTrip(test::FixtureTsm(true), formats::ReadTsm, formats::WriteTsm, "version 2");
  ExpectRoundTrip(test::FixtureTsm(false), formats::ReadTsm, formats::WriteTsm, "version 1");
  ExpectRoundTrip(formats::TsmFile{}, formats::ReadTsm, formats::WriteTsm, "empty");
}

TEST(FormatRoundTrip, Tsa) {
  ExpectRoundTrip(test::FixtureTsa(true), formats::ReadTsa, formats::WriteTsa, "with tags");
  ExpectRoundTrip(test::FixtureTsa(false), formats::ReadTsa, formats::WriteTsa, "without tags");
  ExpectRoundTrip(formats::TsaFile{}, formats::ReadTsa, formats::WriteTsa, "no samples");
}

TEST(FormatRoundTrip, TamEveryVersion) {
  for (int version = 1; version <= 4; ++version) {
    ExpectRoundTrip(test::FixtureTam(version), formats::ReadTam, formats::WriteTam,
                    ("version " + std::to_string(version)).c_str());
  }
}

TEST(FormatRoundTrip, ModelMeshesDoNotCarryTheSceneFields) {
  // The same records written as a model and as a scene differ only by the
  // scene fields; a model file drops hasUV2 and the light-map materials.
  formats::TsnFile scene = test::FixtureTsn();
  formats::TmdFile model;
  static_cast<formats::ModelContent&>(model) = scene;
  formats::TmdFile reread;
  ASSERT_TRUE(formats::ReadTmd(formats::WriteTmd(model), reread));
  EXPECT_EQ(reread.meshes[0].hasUV2, 0);
  EXPECT_TRUE(reread.meshes[0].cornerUV2.empty());
  EXPECT_EQ(reread.meshes[0].groups[0].lightMapMaterial, 0xFFFF);
  EXPECT_EQ(reread.meshes[0].cornerUV, scene.meshes[0].cornerUV);
}

TEST(FormatRoundTrip, WritersKeepLayoutsConsistentForShortTables) {
  // A writer given tables shorter than their counts pads them, so what it
  // writes always reads back.
  formats::TmdFile model;
  formats::MeshRecord mesh = test::FixtureFullMesh();
  mesh.cornerNormal.resize(2);
  model.meshes = {mesh};
  formats::TmdFile reread;
  ASSERT_TRUE(formats::ReadTmd(formats::WriteTmd(model), reread));
  EXPECT_EQ(reread.meshes[0].cornerNormal, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0}));

  formats::TsmFile skinned = test::FixtureTsm();
  skinned.meshes[0].texCoords.resize(1);
  skinned.meshes[0].influences.resize(2); // counts ask for 5
  formats::TsmFile tsm;
  ASSERT_TRUE(formats::ReadTsm(formats::WriteTsm(skinned), tsm));
  EXPECT_EQ(tsm.meshes[0].influenceCounts, (std::vector<std::uint32_t>{0, 1, 1, 0}));
  EXPECT_EQ(tsm.meshes[0].texCoords.size(), 4u);

  formats::TamFile morph = test::FixtureTam(4);
  morph.surfaces[0].vertices.resize(2);
  morph.tagFrames.clear();
  morph.frameMap.clear();
  morph.vertexTotal = 0; // raised to the surfaces' sum
  formats::TamFile tam;
  ASSERT_TRUE(formats::ReadTam(formats::WriteTam(morph), tam));
  EXPECT_EQ(tam.surfaces[0].vertices.size(), 6u);
  EXPECT_EQ(tam.tagFrames.size(), 4u);
  EXPECT_EQ(tam.frameMap.size(), 2u);
  EXPECT_EQ(tam.vertexTotal, 5u);

  formats::TsaFile anim = test::FixtureTsa();
  anim.boneSamples.pop_back();
  formats::TsaFile tsa;
  ASSERT_TRUE(formats::ReadTsa(formats::WriteTsa(anim), tsa));
  EXPECT_EQ(tsa.boneSamples.size(), 6u);
}

TEST(FormatRoundTrip, NamesAreCutAtEmbeddedZerosAndFixedFields) {
  formats::TsmFile skinned = test::FixtureTsm();
  skinned.meshes[0].name = std::string(80, 'x');
  skinned.bones[0].name = std::string("Ro\0ot", 5);
  formats::TsmFile reread;
  ASSERT_TRUE(formats::ReadTsm(formats::WriteTsm(skinned), reread));
  EXPECT_EQ(reread.meshes[0].name, std::string(63, 'x'));
  EXPECT_EQ(reread.bones[0].name, "Ro");
  EXPECT_EQ(reread.bones.size(), 3u);
}

} // namespace

namespace {

TEST(FormatRoundTrip, VersionFieldKeepsAllFiveBytes) {
  // A version without a zero byte is not "V2.0": it selects the version-1
  // layout and must still do so after a rewrite.
  formats::TsmFile skinned = test::FixtureTsm(false);
  skinned.version = "V2.0V";
  std::vector<std::uint8_t> bytes = formats::WriteTsm(skinned);
  formats::TsmFile reread;
  ASSERT_TRUE(formats::ReadTsm(bytes, reread));
  EXPECT_EQ(reread.version, "V2.0V");
  EXPECT_FALSE(reread.IsVersion2());
  EXPECT_EQ(formats::WriteTsm(reread), bytes);
}

} // namespace
