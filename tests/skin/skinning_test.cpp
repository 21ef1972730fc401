// Skinning on the processor against hand-computed positions, the skipped
// recomputation of an unchanged pose, and the vertex buffer after a device
// reset.

#include <gtest/gtest.h>

#include <cstring>

#include "model/render_mode.h"
#include "skin/skin_resources.h"
#include "skin/skinned_mesh.h"
#include "skin/skinning.h"
#include "skin_fixtures.h"

namespace test {
namespace {

using render::Matrix;
using render::Vec3;

// hip at (0, 1, 0); arm under it, turned 90 degrees about y and moved
// (2, 0, 0): world = turn, then (2, 1, 0). leg under the hip at (0, -1, 0)
// (world: the origin); head under the hip at (0, 1, 1) (world (0, 2, 1)).
TsmBuilder FourBones() {
  TsmBuilder b;
  b.Bone("hip", -1, render::Translation(0, 1, 0))
      .Bone("arm", 0, RotateYThenMove(90, {2, 0, 0}))
      .Bone("leg", 0, render::Translation(0, -1, 0))
      .Bone("head", 0, render::Translation(0, 1, 1));
  return b;
}

// Reads the vertex buffer back through Lock, copying as many vertices as the mesh's own vertex
// vector holds; a missing buffer or a failed lock gives an empty vector, which the size checks
// then catch.
std::vector<model::ModelVertex> BufferContents(const CSkinnedMesh& mesh) {
  std::vector<model::ModelVertex> out(mesh.Vertices().size());
  void* bytes = nullptr;
  render::VertexBuffer* buffer = mesh.Geometry().vertexBuffer.get();
  if (!buffer || !buffer->Lock(0, 0, &bytes)) return {};
  std::memcpy(out.data(), bytes, out.size() * sizeof(model::ModelVertex));
  buffer->Unlock();
  return out;
}

Vec3 PositionOf(const model::ModelVertex& v) { return {v.x, v.y, v.z}; }
Vec3 NormalOf(const model::ModelVertex& v) { return {v.nx, v.ny, v.nz}; }

TEST(Skinning, BindPoseMatchesHandComputedPositions) {
  struct Case {
    const char* what;
    std::vector<InfluenceSpec> influences;
    Vec3 position;
    Vec3 normal;
  };
  // Four quarters, worked: hip gives (1, 2, 1); the arm turns (0, 0, 1) to (1, 0, 0) and adds (2,
  // 1, 0), giving (3, 1, 0); the leg gives (0, 2, 0) and the head (1, 2, 1). The sum (5, 7, 2)
  // over 4 is (1.25, 1.75, 0.5). Weights are not renormalised, so a weight of 0.5 halves the leg's
  // (2, 0, 4).
  const std::vector<Case> cases = {
      {"one influence: the arm turns (1, 0, 0) to (0, 0, -1)",
       {{1, {1, 0, 0}, 1.0f, {1, 0, 0}}},
       {2, 1, -1},
       {0, 0, -1}},
      {"two halves: hip origin and arm tip",
       {{0, {0, 0, 0}, 0.5f, {0, 1, 0}}, {1, {1, 0, 0}, 0.5f, {0, 0, 1}}},
       {1, 1, -0.5f},
       {0.5f, 0.5f, 0}},
      {"four quarters",
       {{0, {1, 1, 1}, 0.25f}, {1, {0, 0, 1}, 0.25f}, {2, {0, 2, 0}, 0.25f}, {3, {1, 0, 0}, 0.25f}},
       {1.25f, 1.75f, 0.5f},
       {0, 1, 0}},
      {"weights summing to 0.5 pull towards the origin", {{2, {2, 0, 4}, 0.5f}}, {1, 0, 2}, {0, 0.5f, 0}},
      {"no influences: the origin", {}, {0, 0, 0}, {0, 0, 0}},
  };
  TsmBuilder builder = FourBones();
  for (const Case& c : cases) builder.Vertex(c.influences, 0.25f, 0.75f);
  builder.Triangle(0, 1, 2).Triangle(2, 3, 4);
  render::NullDevice device;
  CSkinnedMesh mesh(nullptr, nullptr);
  std::string error;
  // Built outside the resource manager and loaded straight from the builder's bytes; loading alone
  // fills the vertex buffer with the bind pose, which is what gets read back.
  ASSERT_TRUE(mesh.LoadFromBytes(device, builder.Bytes(), {}, &error)) << error;
  const std::vector<model::ModelVertex> written = BufferContents(mesh);
  ASSERT_EQ(written.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ExpectNear(PositionOf(written[i]), cases[i].position, 1e-4f, cases[i].what);
    ExpectNear(NormalOf(written[i]), cases[i].normal, 2e-2f, cases[i].what); // normals are stored in two bytes
    // Texture coordinates pass through unchanged, so exact equality holds.
    EXPECT_EQ(written[i].u, 0.25f);
    EXPECT_EQ(written[i].v, 0.75f);
  }
}

TEST(Skinning, PosedPaletteMovesEachInfluenceByItsBone) {
  // Each BeginVertex opens a vertex, and the Adds after it give the bone, weight, offset and
  // normal of each of its influences.
  skin::SkinWeights weights;
  weights.BeginVertex();
  weights.Add(0, 0.75f, {1, 0, 0}, {1, 0, 0});
  weights.Add(1, 0.25f, {0, 0, 2}, {0, 0, 1});
  weights.BeginVertex();
  weights.Add(1, 1.0f, {0, 1, 0}, {0, 1, 0});
  const std::vector<Matrix> palette = {RotateYThenMove(90, {0, 0, 4}), RotateYThenMove(180, {10, 0, 0})};
  std::vector<model::ModelVertex> out(2);
  ASSERT_TRUE(skin::SkinVertices(weights, palette, out));
  // 0.75 x ((0, 0, -1) + (0, 0, 4)) + 0.25 x ((0, 0, -2) + (10, 0, 0))
  ExpectNear(PositionOf(out[0]), {2.5f, 0, 1.75f}, 1e-5f);
  // Both normals turn to (0, 0, -1): bone 0's (1, 0, 0) by 90 degrees and bone 1's (0, 0, 1) by
  // 180, with rotation only and no translation.
  ExpectNear(NormalOf(out[0]), {0, 0, -1}, 1e-5f);
  ExpectNear(PositionOf(out[1]), {10, 1, 0}, 1e-5f);
  // A palette without every bone the influences name writes nothing.
  EXPECT_FALSE(skin::SkinVertices(weights, std::span<const Matrix>(palette).first(1), out));
  // An output span shorter than the vertex count is refused as well.
  EXPECT_FALSE(skin::SkinVertices(weights, palette, std::span<model::ModelVertex>(out).first(1)));
}

class SkinnedMeshTest : public SkinFixture {
protected:
  CSkinnedMesh* LoadTriangle() {
    TsmBuilder builder = FourBones();
    builder.Vertex({{1, {1, 0, 0}, 1}}, 0.1f, 0.2f)
        .Vertex({{0, {0, 0, 0}, 1}}, 0.3f, 0.4f)
        .Vertex({{3, {0, 0, 0}, 1}}, 0.5f, 0.6f)
        .Triangle(0, 1, 2);
    WriteMesh("CHARACTERS/one.tsm", builder);
    // A backslash and different case still find the file just written.
    return GetSkinnedMesh(resources, device, "characters\\ONE.tsm");
  }
};

TEST_F(SkinnedMeshTest, UnchangedPoseIsNotSkinnedAgain) {
  CSkinnedMesh* mesh = LoadTriangle();
  ASSERT_TRUE(mesh->IsLoaded());
  const std::uint64_t atLoad = mesh->SkinCount();
  EXPECT_TRUE(mesh->SkinBindPose());
  EXPECT_EQ(mesh->SkinCount(), atLoad) << "the bind pose is what the buffer holds after loading";
  std::vector<Matrix> palette = mesh->Skeleton().BindWorld();
  palette[1] = render::Translation(0, 0, 7);
  // Slot 1 now differs from the bind pose, so one pass runs, and the identical palette again is
  // skipped; vertex 0's offset (1, 0, 0) plus the (0, 0, 7) in slot 1 gives (1, 0, 7).
  EXPECT_TRUE(mesh->Skin(palette));
  EXPECT_EQ(mesh->SkinCount(), atLoad + 1);
  EXPECT_TRUE(mesh->Skin(palette));
  EXPECT_EQ(mesh->SkinCount(), atLoad + 1);
  ExpectNear(PositionOf(BufferContents(*mesh)[0]), {1, 0, 7}, 1e-6f);
  // A short palette is refused and leaves the buffer alone.
  EXPECT_FALSE(mesh->Skin(std::span<const Matrix>(palette).first(2)));
  resources.Release(mesh);
}

TEST_F(SkinnedMeshTest, DeviceResetRefillsTheBufferAndForgetsThePose) {
  CSkinnedMesh* mesh = LoadTriangle();
  std::vector<Matrix> palette = mesh->Skeleton().BindWorld();
  palette[1] = render::Translation(0, 0, 7);
  ASSERT_TRUE(mesh->Skin(palette));
  const std::vector<model::ModelVertex> before = BufferContents(*mesh);

  resources.InvalidateDeviceObjects();
  EXPECT_EQ(mesh->Geometry().vertexBuffer, nullptr);
  EXPECT_TRUE(mesh->Geometry().indexBuffer) << "index buffers survive a reset";
  // Restoring writes back the vertices last skinned, byte for byte, which here are the posed ones
  // rather than the bind pose.
  resources.RestoreDeviceObjects(device);
  ASSERT_NE(mesh->Geometry().vertexBuffer, nullptr);
  const std::vector<model::ModelVertex> after = BufferContents(*mesh);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(std::memcmp(&after[i], &before[i], sizeof(model::ModelVertex)), 0) << "vertex " << i;
  }
  EXPECT_EQ(after[2].u, 0.5f);
  EXPECT_EQ(after[2].v, 0.6f);
  // The same pose is skinned again: nothing says the new buffer holds it.
  const std::uint64_t count = mesh->SkinCount();
  EXPECT_TRUE(mesh->Skin(palette));
  EXPECT_EQ(mesh->SkinCount(), count + 1);

  // Drawn with the material passes of a static model.
  device.ClearRecords();
  mesh->Draw(device, palette, Matrix::Identity(), nullptr, {0, 0, 1});
  EXPECT_EQ(device.Draws().size(), 1u);
  resources.Release(mesh);
}

TEST_F(SkinnedMeshTest, MissingOrBrokenFilesGiveEmptyMeshesThatDrawNothing) {
  CSkinnedMesh* missing = GetSkinnedMesh(resources, device, "CHARACTERS/nobody.tsm");
  EXPECT_FALSE(missing->IsLoaded());
  EXPECT_EQ(GetSkinnedMesh(resources, device, "characters/NOBODY.TSM"), missing) << "cached without retrying";
  // A version string followed by bytes that do not parse as a mesh.
  dir.Write("CHARACTERS/broken.tsm", std::string("V2.0\0garbage", 12));
  CSkinnedMesh* broken = GetSkinnedMesh(resources, device, "CHARACTERS/broken.tsm");
  EXPECT_FALSE(broken->IsLoaded());
  device.ClearRecords();
  missing->Draw(device, {}, Matrix::Identity(), nullptr, {0, 0, 1});
  broken->Draw(device, {}, Matrix::Identity(), nullptr, {0, 0, 1});
  EXPECT_TRUE(device.Draws().empty());
  // Skinning an unloaded mesh fails even with an empty palette.
  EXPECT_FALSE(missing->Skin({}));
}

TEST_F(SkinnedMeshTest, VersionOneTagsAndTheScaleAreRead) {
  TsmBuilder builder = FourBones();
  builder.Scale(2.0f).Tag("tag_guitar").Tag("tag_head");
  // The older V1.0 layout must still give its scale and tags.
  builder.File().version = "V1.0";
  // Vertex 0 is the arm tip, at (2, 1, -1) at scale 1, so scale 2 puts it at (4, 2, -2).
  builder.Vertex({{1, {1, 0, 0}, 1}}).Vertex({{1, {0, 0, 0}, 1}}).Vertex({{2, {0, 0, 0}, 1}}).Triangle(0, 1, 2);
  WriteMesh("v1.tsm", builder);
  CSkinnedMesh* mesh = GetSkinnedMesh(resources, device, "v1.tsm");
  ASSERT_TRUE(mesh->IsLoaded());
  EXPECT_EQ(mesh->Scale(), 2.0f);
  ASSERT_EQ(mesh->Tags().size(), 2u);
  EXPECT_EQ(mesh->Tags()[1].name, "tag_head");
  // Offsets and bone translations both scale: the arm tip lands at twice
  // the distance.
  ExpectNear(PositionOf(mesh->Vertices()[0]), {4, 2, -2}, 1e-5f);
  resources.Release(mesh);
}

} // namespace
} // namespace test
