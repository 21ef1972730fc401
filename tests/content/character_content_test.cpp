// The generated guitarist loads the way the stage loads it: a skinned mesh
// of at least 15 bones with up to four influences per vertex, its image,
// and two animations that bind to every bone and loop without a jump.

#include "generators.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "settings/settings.h"
#include "skin/skeletal_animation.h"
#include "skin/skin_resources.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float Distance(const render::Matrix& a, const render::Matrix& b) {
  float sum = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) sum += std::fabs(a.m[r][c] - b.m[r][c]);
  return sum;
}

TEST(CharacterContent, GuitaristLoadsBindsAndLoopsSeamlessly) {
  test::TempDir dir;
  content::Output out(dir.Path());
  content::WriteCharacter(out);
  for (const std::string& error : out.Errors()) ADD_FAILURE() << error;

  render::NullDevice device;
  CSettings settings(nullptr, dir.Path(), dir.Path());
  CRefManager resources(&settings, dir.Path());
  CSkinnedObject* object = CreateSkinnedObject(resources, device, "STAGE/CHARACTERS/guitarist.tsm");
  const CSkinnedMesh* mesh = object->Mesh();
  ASSERT_TRUE(mesh->IsLoaded());
  EXPECT_GE(mesh->BoneCount(), 15u);
  const std::vector<std::uint32_t>& first = mesh->Weights().First();
  std::uint32_t most = 0;
  for (std::size_t v = 0; v + 1 < first.size(); ++v) most = std::max(most, first[v + 1] - first[v]);
  EXPECT_EQ(most, 4u) << "some vertices blend four bones, none more";
  for (const model::ModelSubset& subset : mesh->Subsets()) {
    ASSERT_NE(subset.material, nullptr);
    EXPECT_TRUE(subset.material->Flags().baseLoaded) << "the painted image loads";
  }

  ASSERT_EQ(object->AnimationCount(), 2u);
  EXPECT_EQ(object->BindingAnimation(), 0);
  for (std::uint32_t slot : object->BoneSlots()) EXPECT_NE(slot, skin::kNoSlot) << "every bone is animated";
  for (int index = 0; index < 2; ++index) {
    const CSkeletalAnimation* animation = object->Animations()[static_cast<std::size_t>(index)].animation;
    ASSERT_TRUE(animation->IsPlayable());
    EXPECT_EQ(animation->Rate(), 30.0f);
    // The step from the last frame back to the first is no larger than the
    // largest step between neighbouring frames.
    const std::uint32_t frames = animation->FrameCount();
    float largest = 0;
    std::vector<skin::Pose> poses;
    for (std::uint32_t f = 0; f < frames; ++f) poses.push_back(object->FramePose(index, f));
    for (std::uint32_t f = 0; f + 1 < frames; ++f)
      for (std::size_t s = 0; s < poses[f].Size(); ++s)
        largest = std::max(largest, Distance(poses[f].Matrix(s), poses[f + 1].Matrix(s)));
    for (std::size_t s = 0; s < poses[0].Size(); ++s)
      EXPECT_LE(Distance(poses[frames - 1].Matrix(s), poses[0].Matrix(s)), largest * 1.01f)
          << "animation " << index << " slot " << s;
  }

  // Performing reports the four beats of a bar once each.
  object->Play(1, true, 1.0f);
  int beats = 0;
  for (int frame = 0; frame < 120; ++frame) {
    object->Update(1.0f / 60.0f);
    for (const std::string& key : object->ReportedKeys()) beats += key == "beat";
  }
  EXPECT_EQ(beats, 4);
  resources.Release(object);
}

} // namespace
