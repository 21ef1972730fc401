// The bone tree of a .tsm file: its order, search by name, world matrices
// and the pose slots blended between frames.

#include <gtest/gtest.h>

#include "skin/pose.h"
#include "skin/skeleton.h"
#include "skin_fixtures.h"

namespace test {
namespace {

using render::Matrix;
using render::Vec3;

// hip (root) > spine > head, hip > leg; a second root "prop"; a second bone
// named "head" under "prop".
TsmBuilder SampleBones() {
  TsmBuilder b;
  b.Bone("prop", -1, render::Translation(5, 0, 0))         // 0
      .Bone("hip", -1, render::Translation(0, 1, 0))       // 1
      .Bone("head", 3, render::Translation(0, 0.5f, 0))    // 2: under spine
      .Bone("spine", 1, RotateYThenMove(90, {0, 0.5f, 0})) // 3
      .Bone("leg", 1, render::Translation(0.2f, -1, 0))    // 4
      .Bone("head", 0, render::Translation(0, 2, 0));      // 5: under prop
  return b;
}

TEST(Skeleton, BuildsTheTreeUnderItsOwnRootInDepthFirstOrder) {
  skin::Skeleton skeleton;
  skeleton.Build(SampleBones().File().bones, 1.0f);
  const auto& bones = skeleton.Bones();
  ASSERT_EQ(bones.size(), 7u);
  std::vector<std::string> order;
  for (const skin::Bone& bone : bones) order.push_back(bone.name);
  // Top-level bones and children in file order, each subtree before the
  // next sibling.
  EXPECT_EQ(order, (std::vector<std::string>{"QHRoot", "prop", "head", "hip", "spine", "head", "leg"}));
  EXPECT_EQ(bones[0].local, Matrix::Identity());
  EXPECT_EQ(bones[0].world, Matrix::Identity());
  EXPECT_EQ(bones[0].children, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(bones[3].children, (std::vector<std::uint32_t>{4, 6}));
  // File bone i sits where FileBones() says.
  for (std::size_t i = 0; i < skeleton.FileBoneCount(); ++i) EXPECT_EQ(bones[skeleton.FileBones()[i]].fileIndex, i);
}

TEST(Skeleton, FindsTheFirstBoneOfANameDepthFirst) {
  skin::Skeleton skeleton;
  skeleton.Build(SampleBones().File().bones, 1.0f);
  // "prop"'s head (file bone 5) is met before the spine's (file bone 2).
  const std::uint32_t head = skeleton.FindBone("head");
  ASSERT_NE(head, skin::kNoBone);
  EXPECT_EQ(skeleton.Bones()[head].fileIndex, 5u);
  EXPECT_EQ(skeleton.FindBone("QHRoot"), 0u);
  EXPECT_TRUE(skeleton.HasBone("leg"));
  EXPECT_FALSE(skeleton.HasBone("tail"));
  EXPECT_FALSE(skeleton.HasBone("LEG")); // names compare exactly
}

TEST(Skeleton, WorldIsLocalTimesParentWorldWithScaledTranslations) {
  skin::Skeleton skeleton;
  skeleton.Build(SampleBones().File().bones, 2.0f);
  auto world = [&](std::uint32_t fileBone) { return skeleton.Bones()[skeleton.FileBones()[fileBone]].world; };
  auto origin = [&](std::uint32_t fileBone) {
    const Matrix m = world(fileBone);
    return Vec3{m.m[3][0], m.m[3][1], m.m[3][2]};
  };
  ExpectNear(origin(1), {0, 2, 0}, 1e-6f, "hip");
  ExpectNear(origin(3), {0, 3, 0}, 1e-6f, "spine");
  // The spine turns 90 degrees about y: its +x axis becomes -z, so the
  // head's offset (0, 1, 0) stays vertical and the leg is untouched.
  ExpectNear(origin(2), {0, 4, 0}, 1e-6f, "head under spine");
  ExpectNear(origin(4), {0.4f, 0, 0}, 1e-6f, "leg");
  ExpectNear(origin(5), {10, 4, 0}, 1e-6f, "head under prop");
  ExpectNear(render::TransformNormal({1, 0, 0}, world(2)), {0, 0, -1}, 1e-4f, "head's x axis");
  EXPECT_EQ(skeleton.BindWorld()[2], world(2));

  // A changed local moves the subtree on the next update.
  skeleton.Bones()[skeleton.FileBones()[1]].local = render::Translation(1, 1, 1);
  skeleton.UpdateWorld();
  ExpectNear(origin(2), {1, 3, 1}, 1e-6f, "head after moving the hip");
  skeleton.ResetToBind();
  skeleton.UpdateWorld();
  ExpectNear(origin(2), {0, 4, 0}, 1e-6f, "head back in the bind pose");
}

TEST(Pose, SlotsKeepMatrixRotationAndTranslationAndBlendBetweenThem) {
  skin::Pose a(2), b(2);
  a.SetSlot(0, render::Translation(0, 0, 0));
  b.SetSlot(0, RotateYThenMove(90, {4, 0, 0}));
  a.SetSlot(1, RotateYThenMove(-40, {1, 2, 3}));
  b.SetSlot(1, RotateYThenMove(-40, {1, 2, 3}));
  a.SetSlot(7, render::Translation(9, 9, 9)); // out of range: ignored
  ExpectNear(b.Translation(0), {4, 0, 0}, 0);

  skin::Pose half;
  half.Blend(a, b, 0.5f);
  ASSERT_EQ(half.Size(), 2u);
  ExpectMatrixNear(half.Matrix(0), RotateYThenMove(45, {2, 0, 0}), 1e-5f, "halfway");
  ExpectMatrixNear(half.Matrix(1), RotateYThenMove(-40, {1, 2, 3}), 1e-5f, "equal slots");
  skin::Pose start;
  start.Blend(a, b, 0.0f);
  ExpectMatrixNear(start.Matrix(0), a.Matrix(0), 1e-6f, "t = 0");
  // Blending into one of the inputs reads them before writing.
  a.Blend(a, b, 1.0f);
  ExpectMatrixNear(a.Matrix(0), b.Matrix(0), 1e-5f, "in place");
}

} // namespace
} // namespace test
