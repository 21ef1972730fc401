// Readers against files laid out byte by byte from the format description,
// so that a mistake shared by a reader and its writer is caught.

#include "formats/binary_io.h"
#include "formats/tam.h"
#include "formats/tmd.h"
#include "formats/tsa.h"
#include "formats/tsm.h"
#include "formats/tsn.h"

#include <gtest/gtest.h>

namespace {

using formats::ByteWriter;
using formats::Vec3f;

void Floats(ByteWriter& w, std::initializer_list<float> values) {
  for (float v : values) w.F32(v);
}
void U32s(ByteWriter& w, std::initializer_list<std::uint32_t> values) {
  for (std::uint32_t v : values) w.U32(v);
}
void U16s(ByteWriter& w, std::initializer_list<std::uint16_t> values) {
  for (std::uint16_t v : values) w.U16(v);
}
// Writes a translation of t, t + 1, t + 2 followed by nine int16s that read back as three axes X =
// (a, 0, 0), Y = (0, 0, a), Z = (0, a, 0); the Tsm and Tsa tests check axisY and axisZ against
// this pattern.
void Transform(ByteWriter& w, float t, std::int16_t a) {
  Floats(w, {t, t + 1, t + 2});
  for (std::int16_t v : {a, std::int16_t(0), std::int16_t(0), std::int16_t(0), std::int16_t(0), a, std::int16_t(0), a,
                         std::int16_t(0)}) {
    w.I16(v);
  }
}

// Lays out a model with one of each record and checks fields from every block after reading. It
// then requires the writer to give back the very same bytes, which also covers the fields not
// checked.
TEST(HandLaidFiles, Tmd) {
  ByteWriter w;
  w.F32(2.0f);
  U32s(w, {1, 1, 1, 1, 1, 1}); // meshes, lights, helpers, splines, materials, textures
  w.ZString("a.png");
  w.U32(0);
  // Material with the base layer's scroll and frames, no second layer.
  w.ZString("M");
  U32s(w, {0, 1});       // index, twoSided
  U32s(w, {1, 0, 9, 1}); // collideable, visible, dataId, hasColorKey
  U16s(w, {1, 2, 3});    // colorKey
  // Scroll flag for the base layer; of the two floats after it, 0.25 reads back as scrollV.
  w.U32(1);
  Floats(w, {0.5f, 0.25f}); // scroll
  // Frames flag, then 4 by 2 frames (framesH, framesV) and a frame time of 0.125.
  w.U32(1);
  U16s(w, {4, 2});
  w.F32(0.125f);         // frames
  U32s(w, {0, 0, 1, 0}); // hasScroll2, hasFrames2, renderLast, renderFirst
  // Four Color16 triples; the third, (0, 0, 255), reads back as the specular colour.
  U16s(w, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 1, 1});
  // The second float reads back as shininessStrength.
  Floats(w, {0.5f, 2.0f});
  // Seven texture slots: the diffuse slot names texture 0, and the rest, the filter slot among
  // them, are -1 for none.
  for (std::int32_t slot : {0, -1, -1, -1, -1, -1, -1}) w.I32(slot);
  // Mesh: one face.
  Floats(w, {1, 2, 3});
  U32s(w, {3, 0, 1, 2, 3});
  // Three vertices; vertices[1] is (1, 0, 0).
  Floats(w, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  w.U16(1);
  // Corner UV indices 0, 0, 1 for the face's three corners, then a count of two UVs.
  U32s(w, {0, 0, 1, 2});
  Floats(w, {0.0f, 0.0f, 1.0f, -1.0f});
  // Corner normal indices 0, 0, 0, then a count of one packed normal, written as the two bytes 128
  // and 0.
  w.U16(1);
  U32s(w, {0, 0, 0, 1});
  w.U8(128);
  w.U8(0);
  // Three Color16 vertex colours; colors[2] is (1, 2, 3).
  w.U32(3);
  U16s(w, {255, 255, 255, 0, 0, 0, 1, 2, 3});
  // Face count and group count, both 1.
  U32s(w, {1, 1});
  w.U16(0xFFFF);
  // The group holds one face whose corners read back in the order 2, 1, 0.
  U32s(w, {1, 2, 1, 0});
  // Light, helper, spline.
  w.ZString("L");
  // Light type 3, read back as kLightFreeSpot.
  w.U16(3);
  // Position (1, 2, 3), then three axes of which the last, (0, 0, -1), is the direction, then
  // colour (1, 0.5, 0.25) and intensity 3.
  Floats(w, {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, -1, 1, 0.5f, 0.25f, 3});
  // User-text flag set, so the string follows; a zero flag, as for the helper below, writes no
  // string.
  w.U16(1);
  w.ZString("txt");
  w.ZString("H");
  // Helper position, then axes X, Y, Z; axisZ is (0, 0, 1).
  Floats(w, {4, 5, 6, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  w.U16(0);
  w.ZString("S");
  Floats(w, {7, 8, 9});
  // One spline with two knots; the byte 1 after the counts marks it closed.
  w.U16(1);
  w.U16(2);
  w.U8(1);
  Floats(w, {0, 0, 0, 1, 1, 1});
  w.U16(0);

  formats::TmdFile f;
  std::string error;
  ASSERT_TRUE(formats::ReadTmd(w.Data(), f, &error)) << error;
  EXPECT_EQ(f.scale, 2.0f);
  ASSERT_EQ(f.textures.size(), 1u);
  EXPECT_EQ(f.textures[0].name, "a.png");
  ASSERT_EQ(f.materials.size(), 1u);
  const formats::MaterialRecord& m = f.materials[0];
  EXPECT_EQ(m.name, "M");
  EXPECT_EQ(m.twoSided, 1u);
  EXPECT_EQ(m.properties.visible, 0u);
  EXPECT_EQ(m.properties.dataId, 9u);
  EXPECT_EQ(m.properties.colorKey, (formats::Color16{1, 2, 3}));
  EXPECT_EQ(m.properties.layers[0].scrollV, 0.25f);
  EXPECT_EQ(m.properties.layers[0].framesH, 4);
  EXPECT_EQ(m.properties.layers[0].framesV, 2);
  EXPECT_EQ(m.properties.layers[0].frameTime, 0.125f);
  EXPECT_EQ(m.properties.layers[1].hasScroll, 0u);
  EXPECT_EQ(m.properties.renderLast, 1u);
  EXPECT_EQ(m.specular, (formats::Color16{0, 0, 255}));
  EXPECT_EQ(m.shininessStrength, 2.0f);
  EXPECT_EQ(m.textureSlots[formats::kSlotDiffuse], 0);
  EXPECT_EQ(m.textureSlots[formats::kSlotFilter], -1);
  ASSERT_EQ(f.meshes.size(), 1u);
  const formats::MeshRecord& mesh = f.meshes[0];
  EXPECT_EQ(mesh.pivot, (Vec3f{1, 2, 3}));
  EXPECT_EQ(mesh.vertices[1], (Vec3f{1, 0, 0}));
  EXPECT_EQ(mesh.cornerUV, (std::vector<std::uint32_t>{0, 0, 1}));
  EXPECT_EQ(mesh.uvs[1], (formats::Vec2f{1.0f, -1.0f}));
  EXPECT_EQ(mesh.normals[0], (formats::PackedNormal{128, 0}));
  EXPECT_EQ(mesh.colors[2], (formats::Color16{1, 2, 3}));
  EXPECT_EQ(mesh.faceCount, 1u);
  ASSERT_EQ(mesh.groups.size(), 1u);
  EXPECT_EQ(mesh.groups[0].material, 0xFFFF);
  EXPECT_EQ(mesh.groups[0].faces[0], (std::array<std::uint32_t, 3>{2, 1, 0}));
  EXPECT_EQ(f.lights[0].type, formats::kLightFreeSpot);
  EXPECT_EQ(f.lights[0].direction, (Vec3f{0, 0, -1}));
  EXPECT_EQ(f.lights[0].color, (formats::Color3f{1, 0.5f, 0.25f}));
  EXPECT_EQ(f.lights[0].intensity, 3.0f);
  EXPECT_EQ(f.lights[0].userText.text, "txt");
  EXPECT_EQ(f.helpers[0].axisZ, (Vec3f{0, 0, 1}));
  EXPECT_EQ(f.helpers[0].userText.hasUserText, 0);
  ASSERT_EQ(f.splines[0].splines.size(), 1u);
  EXPECT_EQ(f.splines[0].splines[0].closed, 1);
  EXPECT_EQ(f.splines[0].splines[0].knots[1], (Vec3f{1, 1, 1}));
  // Byte equality after rewriting confirms that the writer lays out every block in the order
  // written above.
  EXPECT_EQ(formats::WriteTmd(f), w.Data());
}

TEST(HandLaidFiles, TsnMeshWithLightMap) {
  ByteWriter w;
  Floats(w, {0.1f, 0.2f, 0.3f, 0, 0, 0, 1.0f}); // ambient, black background, scale
  // Six counts where only the first is 1, giving one mesh and nothing else.
  U32s(w, {1, 0, 0, 0, 0, 0});
  Floats(w, {0, 0, 0});
  w.U16(1); // hasUV2
  U32s(w, {3, 0, 1, 2, 3});
  Floats(w, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  w.U16(1);
  U32s(w, {0, 1, 0, 1, 1, 0}); // (first, second) per corner
  // Two UVs follow the per-corner pairs.
  w.U32(2);
  Floats(w, {0, 0, 1, 1});
  w.U16(0);
  U32s(w, {0, 1, 1});
  U16s(w, {0xFFFF, 7}); // material, light-map material
  // One face in the group, with corners 2, 1, 0 as in the model test.
  U32s(w, {1, 2, 1, 0});

  formats::TsnFile f;
  std::string error;
  ASSERT_TRUE(formats::ReadTsn(w.Data(), f, &error)) << error;
  EXPECT_EQ(f.ambient, (formats::Color3f{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(f.background, (formats::Color3f{}));
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_EQ(f.meshes[0].cornerUV, (std::vector<std::uint32_t>{0, 0, 1}));
  EXPECT_EQ(f.meshes[0].cornerUV2, (std::vector<std::uint32_t>{1, 1, 0}));
  EXPECT_EQ(f.meshes[0].groups[0].lightMapMaterial, 7);
  EXPECT_EQ(formats::WriteTsn(f), w.Data());
}

TEST(HandLaidFiles, TsmSeeksSectionsByOffset) {
  ByteWriter w;
  // "V2.0" in a five-byte field selects the version-2 layout that this test reads.
  w.FixedString("V2.0", 5);
  w.F32(0.5f);
  U32s(w, {1, 2, 1, 0, 0}); // meshes, vertexTotal, tags, materials, textures
  w.ZString("tag_a");
  w.U16(1);
  // Tag user-text flag 1, followed by its text.
  w.ZString("u");
  // Block with its sections in reverse order and gaps between them.
  const std::size_t start = w.Size();
  w.FixedString("m_a", 64);
  U32s(w, {0, 1, 2, 1}); // flags, slots, vertices, triangles
  // Offsets count from the block start. The 64-byte name, four counts and five offsets put the
  // vertex section at 64 + 16 + 20 = 100. That section holds a count (4), vertex 0's influence of
  // 4 + 12 + 2 + 4 = 22 bytes, vertex 1's zero count (4) and a 4-byte gap, so texCoords is at 134.
  // Two UVs (16) plus a gap put triangles at 154, and one triangle (16) plus 8 gap bytes give end
  // 178.
  const std::uint32_t vertices = 100, texCoords = vertices + 4 + 4 + 22 + 4, triangles = texCoords + 16 + 4;
  const std::uint32_t end = triangles + 16 + 8;
  // The table lists triangles first and vertices fourth, the reverse of the bytes' order, so the
  // reader has to seek; the 108 in the second entry reads back as reserved.
  U32s(w, {triangles, 108, texCoords, vertices, end});
  w.U32(1); // vertex 0: one influence
  w.U32(1);
  Floats(w, {1, 2, 3});
  w.U8(64);
  w.U8(32);
  w.F32(1.0f);
  w.U32(0);          // vertex 1: none
  w.U32(0xDDDDDDDD); // gap
  Floats(w, {0.25f, 0.75f, 1, 0});
  w.U32(0xDDDDDDDD);
  U32s(w, {0, 1, 1});
  w.I32(-1);
  U32s(w, {0xDDDDDDDD, 0xDDDDDDDD});
  // Holds the computed end to the bytes actually written, so a slip in the offset arithmetic fails
  // here rather than in the reader.
  ASSERT_EQ(w.Size() - start, end);
  w.U32(2);
  w.ZString("child");
  // The first bone, child, names bone 1 (root) as its parent even though root comes later.
  w.I32(1);
  Transform(w, 1, 32767);
  w.ZString("root");
  // -1 marks root as having no parent.
  w.I32(-1);
  Transform(w, 5, -16384);

  formats::TsmFile f;
  std::string error;
  ASSERT_TRUE(formats::ReadTsm(w.Data(), f, &error)) << error;
  EXPECT_TRUE(f.IsVersion2());
  EXPECT_EQ(f.scale, 0.5f);
  EXPECT_EQ(f.tags[0].userText.text, "u");
  ASSERT_EQ(f.meshes.size(), 1u);
  const formats::TsmMesh& mesh = f.meshes[0];
  EXPECT_EQ(mesh.name, "m_a");
  EXPECT_EQ(mesh.reserved, 108u);
  EXPECT_EQ(mesh.triangles[0].vertices, (std::array<std::uint32_t, 3>{0, 1, 1}));
  EXPECT_EQ(mesh.triangles[0].material, -1);
  EXPECT_EQ(mesh.texCoords[1], (formats::Vec2f{1, 0}));
  EXPECT_EQ(mesh.influenceCounts, (std::vector<std::uint32_t>{1, 0}));
  ASSERT_EQ(mesh.influences.size(), 1u);
  EXPECT_EQ(mesh.influences[0].bone, 1u);
  EXPECT_EQ(mesh.influences[0].offset, (Vec3f{1, 2, 3}));
  EXPECT_EQ(mesh.influences[0].normal, (formats::PackedNormal{64, 32}));
  EXPECT_EQ(mesh.influences[0].weight, 1.0f);
  ASSERT_EQ(f.bones.size(), 2u);
  EXPECT_EQ(f.bones[0].parent, 1);
  EXPECT_EQ(f.bones[1].bind.translation, (Vec3f{5, 6, 7}));
  EXPECT_EQ(f.bones[1].bind.axisY, (std::array<std::int16_t, 3>{0, 0, -16384}));
  // With a = 32767 each checked row comes out as an exact unit vector, matching the X and Z axes
  // that Transform wrote.
  auto rows = formats::DecodeRotationRows(f.bones[0].bind);
  EXPECT_EQ(rows[0], (Vec3f{1, 0, 0}));
  EXPECT_EQ(rows[2], (Vec3f{0, 1, 0}));
}

TEST(HandLaidFiles, Tsa) {
  ByteWriter w;
  w.FixedString("V1.0", 5);
  w.F32(1.0f);
  // frameTotal, 11.
  w.I32(11);
  // A compression of 50 reads back as a FrameFactor of 0.5.
  U32s(w, {50, 1, 2}); // compression, tags, samples
  w.ZString("tag_t");
  // The tag's two samples, with translations (0, 1, 2) and (10, 11, 12); TagSample(1, 0) picks the
  // second.
  Transform(w, 0, 100);
  Transform(w, 10, 200);
  // Frames of the two samples, 0 and 2.
  U32s(w, {0, 2});
  // One bone with its own two samples; BoneSample(1, 0) is the one with translation 30, 31, 32.
  w.U32(1);
  w.ZString("bone");
  Transform(w, 20, 300);
  Transform(w, 30, 400);

  formats::TsaFile f;
  std::string error;
  ASSERT_TRUE(formats::ReadTsa(w.Data(), f, &error)) << error;
  EXPECT_EQ(f.frameTotal, 11);
  EXPECT_EQ(f.FrameFactor(), 0.5f);
  EXPECT_EQ(f.tagNames, (std::vector<std::string>{"tag_t"}));
  EXPECT_EQ(f.sampleFrames, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(f.TagSample(1, 0).translation, (Vec3f{10, 11, 12}));
  EXPECT_EQ(f.BoneSample(1, 0).translation, (Vec3f{30, 31, 32}));
  EXPECT_EQ(f.BoneSample(0, 0).axisZ, (std::array<std::int16_t, 3>{0, 300, 0}));
  EXPECT_EQ(formats::WriteTsa(f), w.Data());
}

TEST(HandLaidFiles, TamVersion1HasNoHeaderAndDividesBy64) {
  ByteWriter w;
  // The file opens straight with the counts, and the reader reports version 1, scale 1 and divisor
  // 64.
  U32s(w, {1, 0, 1, 1, 3, 0, 0, 0}); // frames, reduction, tags, surfaces, vertexTotal, reserved, mats, texs
  w.FixedString("tag_v1", 64);
  // Tag frame origin (1, 2, 3) and identity axes.
  Floats(w, {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  w.FixedString("plane", 64);
  // The last four values match byte positions within the surface record. The 64-byte name and
  // these 40 bytes end at 104, where the triangle starts; 104 + 16 = 120 starts the UVs, 120 + 24
  // = 144 the vertices, and 144 + 3 × 8 = 168 is the end.
  for (std::int32_t v : {0, 1, 0, 3, 1, 104, 0, 120, 144, 168}) w.I32(v);
  // Corners 0, 1, 2 and material 4.
  for (std::int32_t v : {0, 1, 2, 4}) w.I32(v);
  Floats(w, {0, 0, 1, 0, 0, 1});
  // Vertex 0: int16 position (64, 0, -128) and two normal bytes. VertexScale here is 1/64, so it
  // decodes to (1, 0, -2).
  for (std::int16_t v : {64, 0, -128}) w.I16(v);
  w.U8(0);
  w.U8(0);
  // Vertex 1 carries the packed normal bytes 128 and 0, which decode below with y near -1.
  for (std::int16_t v : {0, 32, 0}) w.I16(v);
  w.U8(128);
  w.U8(0);
  // Vertex 2's normal bytes 63 and 63 are checked only in packed form.
  for (std::int16_t v : {1, 2, 3}) w.I16(v);
  w.U8(63);
  w.U8(63);

  formats::TamFile f;
  std::string error;
  ASSERT_TRUE(formats::ReadTam(w.Data(), f, &error)) << error;
  EXPECT_EQ(f.version, 1);
  EXPECT_EQ(f.scale, 1.0f);
  EXPECT_EQ(f.divisor, 64u);
  EXPECT_EQ(f.tags[0].name, "tag_v1");
  EXPECT_EQ(f.tagFrames[0].origin, (Vec3f{1, 2, 3}));
  ASSERT_EQ(f.surfaces.size(), 1u);
  const formats::TamSurface& s = f.surfaces[0];
  EXPECT_EQ(s.name, "plane");
  EXPECT_EQ(s.triangles[0].material, 4);
  EXPECT_EQ(s.uvs[2], (formats::Vec2f{0, 1}));
  EXPECT_EQ(formats::DecodeMorphPosition(s.vertices[0], f.VertexScale()), (Vec3f{1.0f, 0.0f, -2.0f}));
  formats::Vec3f down = formats::DecodeMorphNormal(s.vertices[1]); // (0, 0, -1) swapped
  EXPECT_NEAR(down.y, -1.0f, 1e-3f);
  EXPECT_NEAR(down.z, 0.0f, 1e-6f);
  EXPECT_EQ(s.vertices[2].normal, (formats::PackedNormal{63, 63}));
  EXPECT_EQ(formats::WriteTam(f), w.Data());
}

TEST(HandLaidFiles, TamVersion4TagsAndFrameMap) {
  ByteWriter w;
  // Version 4 opens with a zero-terminated version string, then scale 2 and divisor 32, so
  // VertexScale is 2 / 32 = 0.0625.
  w.ZString("V4.0");
  w.F32(2.0f);
  w.U32(32);
  // Two frames, reduction 50 (FrameFactor 0.5), one tag and no surfaces.
  U32s(w, {2, 50, 1, 0, 0, 0, 0, 0});
  w.ZString("t");
  w.U16(1);
  w.ZString("note");
  // One tag frame per frame, with each origin's x set to the frame number.
  for (int frame = 0; frame < 2; ++frame) Floats(w, {float(frame), 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  // Frame map entries 0 and 3, one per frame.
  U32s(w, {0, 3});

  formats::TamFile f;
  std::string error;
  ASSERT_TRUE(formats::ReadTam(w.Data(), f, &error)) << error;
  EXPECT_EQ(f.version, 4);
  EXPECT_EQ(f.VertexScale(), 0.0625f);
  EXPECT_EQ(f.FrameFactor(), 0.5f);
  EXPECT_EQ(f.tags[0].userText.text, "note");
  EXPECT_EQ(f.tagFrames[1].origin.x, 1.0f);
  EXPECT_EQ(f.frameMap, (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(formats::WriteTam(f), w.Data());
}

} // namespace
