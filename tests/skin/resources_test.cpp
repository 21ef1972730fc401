// Skinned characters through the resource manager: animation lists, the
// sharing of meshes and animations, purging, and a bind-pose animation that
// must reproduce the mesh's own bind pose.

#include <gtest/gtest.h>

#include "skin/animation_list.h"
#include "skin/skeletal_animation.h"
#include "skin/skin_resources.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"
#include "skin_fixtures.h"

namespace test {
namespace {

using render::Matrix;

// Starts from RotationAxis's rotation and overwrites row 3, which is the translation row in these
// matrices, so the bone both turns and sits away from its parent.
Matrix Turned(render::Vec3 axis, float radians, render::Vec3 translation) {
  Matrix m = render::RotationAxis(axis, radians);
  m.m[3][0] = translation.x;
  m.m[3][1] = translation.y;
  m.m[3][2] = translation.z;
  return m;
}

// Bind locals with rotations about skewed axes, so that any change of row
// order or sign in reading them shows.
const std::vector<Matrix>& BindLocals() {
  // A function-local static is built once, so every call returns the same matrices, and the mesh
  // bones and the first test's animation frame hold identical values.
  static const std::vector<Matrix> locals = {
      Turned({1, 2, 3}, 0.7f, {0, 1, 0.5f}),
      Turned({-2, 1, 0.5f}, 1.1f, {0.8f, 0.2f, 0}),
      Turned({0, 1, 0}, -0.4f, {0, -1, 0.3f}),
  };
  return locals;
}

// Hip is the root, with arm and leg under it, at scale 1.5 with two tags; vertex 1 gives half its
// weight to bone 0 and half to bone 2, so the bind-pose check also covers mixing bones.
TsmBuilder SkewedBody() {
  TsmBuilder b;
  b.Bone("hip", -1, BindLocals()[0]).Bone("arm", 0, BindLocals()[1]).Bone("leg", 0, BindLocals()[2]);
  b.Scale(1.5f).Tag("tag_guitar").Tag("tag_hand");
  b.Vertex({{1, {1, 0, 0}, 1, {0, 0, 1}}}, 0, 0)
      .Vertex({{0, {0.2f, 0.1f, 0}, 0.5f}, {2, {0, 0.3f, 0.2f}, 0.5f}}, 1, 0)
      .Vertex({{2, {0.5f, -0.5f, 0}, 1}}, 0, 1)
      .Triangle(0, 1, 2);
  return b;
}

class SkinResourcesTest : public SkinFixture {};

TEST_F(SkinResourcesTest, BindPoseAnimationReproducesTheMeshBindPose) {
  WriteMesh("CHARACTERS/skewed.tsm", SkewedBody());
  // The bones are named leg, hip, arm, unlike the mesh's hip, arm, leg, and the one frame gives
  // each name its own bind local; matching by position instead of by name would put the wrong
  // local on every bone.
  formats::TsaFile tsa = AnimationOf({"leg", "hip", "arm"}, {{BindLocals()[2], BindLocals()[0], BindLocals()[1]}});
  // The file's translations are unscaled, like the mesh's.
  WriteAnimation("CHARACTERS/bind.tsa", tsa);
  // The list beside the mesh names animation bind, with its file relative to the list's folder, at
  // 30 frames per second; without a list the object has no animations, as a later test shows.
  dir.Write("CHARACTERS/animation.dat", "bind:bind.tsa:30\n");
  CSkinnedObject* object = CreateSkinnedObject(resources, device, "CHARACTERS/skewed.tsm");
  ASSERT_TRUE(object->Mesh()->IsLoaded());
  ASSERT_TRUE(object->HasTrack());
  const std::vector<Matrix>& bind = object->Mesh()->Skeleton().BindWorld();
  ASSERT_EQ(object->Palette().size(), bind.size());
  for (std::size_t bone = 0; bone < bind.size(); ++bone)
    ExpectMatrixNear(object->Palette()[bone], bind[bone], 1e-6f, "bone " + std::to_string(bone));
  // A copy, not a reference: Draw skins into the same vertex vector, so a reference would be
  // compared with itself.
  const std::vector<model::ModelVertex> atBind = object->Mesh()->Vertices();
  device.ClearRecords();
  object->Draw(device, Matrix::Identity(), nullptr, {0, 0, 1});
  const std::vector<model::ModelVertex>& drawn = object->Mesh()->Vertices();
  for (std::size_t v = 0; v < drawn.size(); ++v) {
    ExpectNear({drawn[v].x, drawn[v].y, drawn[v].z}, {atBind[v].x, atBind[v].y, atBind[v].z}, 1e-5f,
               "vertex " + std::to_string(v));
  }

  // Reading the animation's rows as (-row 0, row 2, row 1) instead would
  // turn the hip elsewhere: this test tells the two readings apart.
  const Matrix stored = Quantised(BindLocals()[0]);
  Matrix other = stored;
  for (int c = 0; c < 3; ++c) {
    other.m[0][c] = -stored.m[0][c];
    other.m[1][c] = stored.m[2][c];
    other.m[2][c] = stored.m[1][c];
  }
  // Sum of absolute differences over the rotation part; above 0.5, the other reading lies far
  // outside the 1e-6 palette tolerance, so the checks above would catch it.
  float difference = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) difference += std::fabs(other.m[r][c] - stored.m[r][c]);
  EXPECT_GT(difference, 0.5f);
  resources.Release(object);
}

TEST_F(SkinResourcesTest, ObjectsShareMeshesAndAnimationsAndArePurgedInOrder) {
  WriteMesh("CHARACTERS/skewed.tsm", SkewedBody());
  WriteAnimation("CHARACTERS/idle.tsa", CountingAnimation({"hip", "arm"}, 4, 50));
  WriteAnimation("CHARACTERS/play.tsa", CountingAnimation({"arm", "leg"}, 6));
  dir.Write("CHARACTERS/animation.dat",
            "# character animations\n"
            "idle:idle.tsa:30\n"
            "play\tplay.tsa\t24# performing\n"
            "<KEY>:idle:4:breathe\n"
            "missing:nothing.tsa:30\n");
  CSkinnedObject* a = CreateSkinnedObject(resources, device, "CHARACTERS/skewed.tsm");
  // Different case and a backslash still name the same file; each call makes its own object, but
  // both share one mesh and the same three animations.
  CSkinnedObject* b = CreateSkinnedObject(resources, device, "characters\\SKEWED.TSM");
  ASSERT_NE(a, b);
  EXPECT_EQ(a->Mesh(), b->Mesh());
  ASSERT_EQ(a->AnimationCount(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(a->Animations()[i].animation, b->Animations()[i].animation);
  // Animations keep list order: idle, play, missing. Idle's compression of 50 halves both its
  // rate, from 30 to 15, and its key frame, from 4 to 2.
  const CSkeletalAnimation* idle = a->Animations()[0].animation;
  EXPECT_EQ(idle->Name(), "idle");
  EXPECT_FLOAT_EQ(idle->Rate(), 15.0f) << "30 per second at 50 percent compression";
  ASSERT_EQ(a->Animations()[0].keys.size(), 1u);
  EXPECT_FLOAT_EQ(a->Animations()[0].keys[0].frame, 2.0f) << "list frames scale by the frame factor";
  EXPECT_FALSE(a->Animations()[2].animation->IsLoaded()) << "a missing file is still listed";
  EXPECT_EQ(a->Animations()[1].animation->Rate(), 24.0f);

  auto& meshes = resources.Cache<CSkinnedMesh>();
  auto& animations = resources.Cache<CSkeletalAnimation>();
  auto& objects = resources.Cache<CSkinnedObject>();
  // The mesh is held once per object; the cache has three animations, because the missing one
  // still takes a slot.
  EXPECT_EQ(meshes.RefCount(a->Mesh()), 2u);
  EXPECT_EQ(animations.Size(), 3u);
  EXPECT_EQ(objects.Size(), 2u);

  resources.Release(a);
  // Object b still holds the mesh and all three animations, so they survive this purge.
  EXPECT_EQ(resources.PurgeUnused(), 1u) << "only the released object";
  EXPECT_EQ(meshes.RefCount(b->Mesh()), 1u);
  resources.Release(b);
  // The object goes first and releases its mesh and animations, which the
  // same purge then destroys.
  EXPECT_EQ(resources.PurgeUnused(), 5u);
  EXPECT_EQ(meshes.Size() + animations.Size() + objects.Size(), 0u);
}

TEST_F(SkinResourcesTest, AnimationsAreKeyedByFileNameRateAndMesh) {
  WriteMesh("one.tsm", SkewedBody());
  WriteMesh("two.tsm", SkewedBody().Scale(3.0f));
  WriteAnimation("walk.tsa", CountingAnimation({"hip"}, 3));
  // Animations are cached under file, name, rate and mesh; the next lines change one of these at a
  // time.
  CSkeletalAnimation* base = GetSkeletalAnimation(resources, device, "walk.tsa", "walk", 30, "one.tsm");
  EXPECT_EQ(GetSkeletalAnimation(resources, device, "WALK.TSA", "walk", 30, "ONE.tsm"), base);
  EXPECT_NE(GetSkeletalAnimation(resources, device, "walk.tsa", "run", 30, "one.tsm"), base);
  EXPECT_NE(GetSkeletalAnimation(resources, device, "walk.tsa", "walk", 25, "one.tsm"), base);
  CSkeletalAnimation* big = GetSkeletalAnimation(resources, device, "walk.tsa", "walk", 30, "two.tsm");
  ASSERT_NE(big, base);
  // Translations take the scale of the mesh the animation is loaded for.
  EXPECT_FLOAT_EQ(base->Frame(2)[0].m[3][0], 2 * 1.5f);
  EXPECT_FLOAT_EQ(big->Frame(2)[0].m[3][0], 2 * 3.0f);
  // The animation has frames 0 to 2, so frame 3 comes back empty instead of being clamped.
  EXPECT_TRUE(base->Frame(3).empty());
}

TEST_F(SkinResourcesTest, TagTracksFollowTheMeshTags) {
  WriteMesh("body.tsm", SkewedBody());
  formats::TsaFile tsa = CountingAnimation({"hip"}, 2);
  tsa.tagNames = {"tag_hand", "tag_extra"};
  // Samples run frame by frame, one per tag name: frame 0 holds tag_hand at x = 1 and then
  // tag_extra, and frame 1 holds tag_hand at x = 2 and then tag_extra.
  tsa.tagSamples = {RecordOf(render::Translation(1, 0, 0)), RecordOf(Matrix{}), RecordOf(render::Translation(2, 0, 0)),
                    RecordOf(Matrix{})};
  WriteAnimation("tags.tsa", tsa);
  CSkeletalAnimation* animation = GetSkeletalAnimation(resources, device, "tags.tsa", "tags", 30, "body.tsm");
  const auto& tracks = animation->TagTracks();
  // The mesh's tags come first, tag_guitar then tag_hand, followed by the file's tags that the
  // mesh lacks, here tag_extra.
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].name, "EMPTY"); // the mesh's tag_guitar
  EXPECT_TRUE(tracks[0].positions.empty());
  EXPECT_EQ(tracks[1].name, "tag_hand");
  ASSERT_EQ(tracks[1].positions.size(), 2u);
  EXPECT_FLOAT_EQ(tracks[1].positions[1].x, 2 * 1.5f);
  EXPECT_EQ(tracks[2].name, "tag_extra");
}

TEST_F(SkinResourcesTest, WithoutAListTheObjectHasNoAnimations) {
  WriteMesh("CHARACTERS/skewed.tsm", SkewedBody());
  CSkinnedObject* object = CreateSkinnedObject(resources, device, "CHARACTERS/skewed.tsm");
  EXPECT_TRUE(object->Mesh()->IsLoaded());
  EXPECT_EQ(object->AnimationCount(), 0u);
  EXPECT_EQ(object->Palette(), object->Mesh()->Skeleton().BindWorld());
  // A missing mesh file still yields an object; it holds an unloaded mesh that updates and draws
  // without issuing any draw call.
  CSkinnedObject* nothing = CreateSkinnedObject(resources, device, "CHARACTERS/nobody.tsm");
  EXPECT_FALSE(nothing->Mesh()->IsLoaded());
  device.ClearRecords();
  nothing->Update(0.1f);
  nothing->Draw(device, Matrix::Identity(), nullptr, {0, 0, 1});
  EXPECT_TRUE(device.Draws().empty());
}

TEST_F(SkinResourcesTest, AnimationListLines) {
  const std::string list = dir.Write("CHARS/list.dat",
                                     "# comment line\n"
                                     "<KEY>:early:3:ignored\n"
                                     "early:early.tsa:12.5\n"
                                     "short:only\n"
                                     "<KEY>:early:3\n"
                                     "<KEY>:early:3.5:tap# comment\n"
                                     "<KEY>:nobody:1:lost\n"
                                     "\r\n"
                                     "late\tsub/late.tsa:abc:extra\r\n"
                                     "<KEY>:late:2:hit");
  std::vector<skin::AnimationDefinition> definitions;
  // Kept: early, with key tap at 3.5, and late. Dropped: the comment, the key given before early
  // exists, the two-field line short, the key with no name, the key for unknown nobody, and the
  // blank line.
  ASSERT_TRUE(skin::ReadAnimationList(list, definitions));
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(definitions[0].name, "early");
  EXPECT_EQ(definitions[0].file, dir.File("CHARS/early.tsa"));
  EXPECT_FLOAT_EQ(definitions[0].rate, 12.5f);
  ASSERT_EQ(definitions[0].keys.size(), 1u);
  EXPECT_EQ(definitions[0].keys[0].name, "tap");
  // Key frames stay as written here; the halving by compression seen earlier happens when an
  // object loads the animation.
  EXPECT_FLOAT_EQ(definitions[0].keys[0].frame, 3.5f);
  // Tab and colon both separate fields, the trailing CR is dropped, a fourth field is ignored, and
  // the file is resolved from the list's folder; the unparsable rate abc reads as 0.
  EXPECT_EQ(definitions[1].file, dir.File("CHARS/sub/late.tsa"));
  EXPECT_EQ(definitions[1].rate, 0.0f);
  ASSERT_EQ(definitions[1].keys.size(), 1u);
  EXPECT_EQ(definitions[1].keys[0].name, "hit");
  // A missing list returns false and empties the vector, which still held two entries from the
  // read above.
  EXPECT_FALSE(skin::ReadAnimationList(dir.File("CHARS/none.dat"), definitions));
  EXPECT_TRUE(definitions.empty());
}

} // namespace
} // namespace test
