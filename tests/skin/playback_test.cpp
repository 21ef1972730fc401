// Binding animations to a skeleton by name, and playback: frame stepping at
// the animation's rate and the track's speed, blending, looping, stopping,
// key reporting, and the cases that must not move at all.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "skin/skeletal_animation.h"
#include "skin/skinned_mesh.h"
#include "skin/skinned_object.h"
#include "skin_fixtures.h"

namespace test {
namespace {

using render::Matrix;
using render::Vec3;

Vec3 Origin(const Matrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// hip (root, at (0, 1, 0)) with arm, leg and tail under it; one vertex per
// bone at the bone's origin.
TsmBuilder FourBoneBody() {
  TsmBuilder b;
  b.Bone("hip", -1, render::Translation(0, 1, 0))
      .Bone("arm", 0, render::Translation(1, 0, 0))
      .Bone("leg", 0, render::Translation(0, -1, 0))
      .Bone("tail", 0, render::Translation(0, 0, -1));
  for (std::uint32_t bone = 0; bone < 4; ++bone) b.Vertex({{bone, {0, 0, 0}, 1}});
  b.Triangle(0, 1, 2).Triangle(1, 2, 3);
  return b;
}

// Animations and a mesh owned by the test, attached to an object.
class Character {
public:
  Character() : mesh_(nullptr, nullptr), object_(nullptr, nullptr) {
    std::string error;
    EXPECT_TRUE(mesh_.LoadFromBytes(device_, FourBoneBody().Bytes(), {}, &error)) << error;
  }
  // Adds an animation from a .tsa (or from bytes that are not one).
  Character& Add(const formats::TsaFile& file, float rate, std::vector<skin::AnimationKey> keys = {}) {
    return AddBytes(formats::WriteTsa(file), rate, std::move(keys));
  }
  Character& AddBytes(const std::vector<std::uint8_t>& bytes, float rate, std::vector<skin::AnimationKey> keys = {}) {
    auto animation = std::make_unique<CSkeletalAnimation>();
    animation->LoadFromBytes(bytes, "anim" + std::to_string(animations_.size()), rate, mesh_.Scale(), mesh_.Tags());
    skin::ObjectAnimation entry;
    entry.animation = animation.get();
    entry.keys = std::move(keys);
    entries_.push_back(std::move(entry));
    animations_.push_back(std::move(animation));
    return *this;
  }
  CSkinnedObject& Object() {
    if (!attached_) {
      object_.Attach(&mesh_, entries_);
      attached_ = true;
    }
    return object_;
  }
  const CSkinnedMesh& Mesh() const { return mesh_; }
  Vec3 BonePosition(std::uint32_t bone) { return Origin(Object().Palette()[bone]); }

private:
  render::NullDevice device_;
  CSkinnedMesh mesh_;
  std::vector<std::unique_ptr<CSkeletalAnimation>> animations_;
  std::vector<skin::ObjectAnimation> entries_;
  CSkinnedObject object_;
  bool attached_ = false;
};

TEST(Binding, MatchesBonesByNameFromTheFirstAnimationThatLoaded) {
  Character c;
  const Matrix id;
  c.AddBytes({1, 2, 3}, 10); // 0: not a .tsa
  c.Add(AnimationOf({"arm", "hip", "ghost"}, {{render::Translation(3, 0, 0), render::Translation(0, 2, 0), id}}),
        10);                                                                                               // 1
  c.Add(AnimationOf({"leg", "hip"}, {{render::Translation(0, -4, 0), render::Translation(0, 5, 0)}}), 10); // 2
  CSkinnedObject& object = c.Object();

  EXPECT_EQ(object.BindingAnimation(), 1);
  EXPECT_EQ(object.SlotCount(), 3u);
  EXPECT_EQ(object.BoneSlots(), (std::vector<std::uint32_t>{1, 0, skin::kNoSlot, skin::kNoSlot}));
  // Animation 2 drives the hip; the arm and the ghost are absent from it,
  // and its leg is dropped (the binding animation has no leg).
  EXPECT_EQ(object.Animations()[2].boneOfSlot, (std::vector<std::uint32_t>{skin::kNoSlot, 1, skin::kNoSlot}));

  // Animation 0 did not load: nothing plays and the bind pose shows.
  EXPECT_FALSE(object.HasTrack());
  for (std::uint32_t bone = 0; bone < 4; ++bone)
    EXPECT_EQ(object.Palette()[bone], c.Mesh().Skeleton().BindWorld()[bone]) << "bone " << bone;
  object.Play(0, true, 1);
  EXPECT_FALSE(object.HasTrack()) << "an animation that did not load does not play";
  object.Play(3, true, 1);
  EXPECT_FALSE(object.HasTrack()) << "an index equal to the count does nothing";

  object.Play(1, false, 1);
  ExpectNear(c.BonePosition(0), {0, 2, 0}, 1e-6f, "hip");
  ExpectNear(c.BonePosition(1), {3, 2, 0}, 1e-6f, "arm follows the hip");
  ExpectNear(c.BonePosition(2), {0, 0, 0}, 1e-6f, "leg has no slot: bind pose");
  ExpectNear(c.BonePosition(3), {0, 1, -1}, 1e-6f, "tail has no slot: bind pose");

  object.Play(2, false, 1);
  ExpectNear(c.BonePosition(0), {0, 5, 0}, 1e-6f, "hip");
  ExpectNear(c.BonePosition(1), {1, 5, 0}, 1e-6f, "absent arm keeps its loaded local transform");
  ExpectNear(c.BonePosition(2), {0, 0, 0}, 1e-6f, "leg");
}

TEST(Binding, WithoutAnimationsTheMeshShowsItsBindPose) {
  Character c;
  CSkinnedObject& object = c.Object();
  EXPECT_EQ(object.BindingAnimation(), -1);
  EXPECT_EQ(object.SlotCount(), 4u);
  object.Update(0.5f);
  EXPECT_TRUE(object.ReportedKeys().empty());
  ExpectNear(c.BonePosition(1), {1, 1, 0}, 1e-6f);
}

TEST(Binding, ZeroFrameAnimationsDoNothingAndDoNotBind) {
  Character c;
  c.Add(AnimationOf({"hip"}, {}), 10).Add(CountingAnimation({"hip", "arm"}, 3), 10);
  CSkinnedObject& object = c.Object();
  EXPECT_EQ(object.BindingAnimation(), 1);
  EXPECT_FALSE(object.HasTrack());
  object.Play(0, true, 1);
  EXPECT_FALSE(object.HasTrack());
  object.Play(1, true, 1);
  EXPECT_TRUE(object.HasTrack());
}

struct Expect {
  std::uint32_t current, next;
  float phase;
  bool playing;
  bool finished = false;
  bool looped = false;
};

struct TimingCase {
  const char* what;
  std::uint32_t frames;
  float listRate;
  std::uint32_t compression;
  bool loop;
  float speed;
  std::vector<std::pair<float, Expect>> steps; // dt, then the state after it
};

TEST(Playback, StepsFramesAtTheRateAndSpeed) {
  // Frame durations are powers of two so the sums are exact.
  const std::vector<TimingCase> cases = {
      {"half a frame, a whole frame (no step on the boundary), then past the end",
       4,
       8,
       0,
       false,
       1,
       {{0.0625f, {0, 1, 0.5f, true}},
        {0.0625f, {0, 1, 1.0f, true}},
        {0.0625f, {1, 2, 0.5f, true}},
        {0.5f, {3, 3, 0.0f, false, true}},
        {0.5f, {3, 3, 0.0f, false, true}}}},
      {"looping wraps from the last frame to the first",
       4,
       8,
       0,
       true,
       1,
       {{0.4375f, {3, 0, 0.5f, true, false, true}},
        {0.0625f, {3, 0, 1.0f, true}},
        {0.0625f, {0, 1, 0.5f, true}},
        {1.0f, {0, 1, 0.5f, true, false, true}}}},
      {"speed 2 halves the frame duration", 4, 8, 0, false, 2, {{0.09375f, {1, 2, 0.5f, true}}}},
      {"95 percent compression plays at a tenth of the list rate",
       4,
       80,
       95,
       false,
       1,
       {{0.0625f, {0, 1, 0.5f, true}}}},
      {"a single frame stays put", 1, 8, 0, true, 1, {{1.0f, {0, 0, 0.0f, true}}}},
      {"speed 0 does not advance", 4, 8, 0, true, 0, {{1.0f, {0, 1, 0.0f, true}}}},
      {"negative speed does not advance", 4, 8, 0, true, -1, {{1.0f, {0, 1, 0.0f, true}}}},
      {"rate 0 does not advance", 4, 0, 0, true, 1, {{1.0f, {0, 1, 0.0f, true}}}},
      {"negative rate and speed do not advance", 4, -8, 0, true, -1, {{1.0f, {0, 1, 0.0f, true}}}},
      {"an infinite rate does not advance",
       4,
       std::numeric_limits<float>::infinity(),
       0,
       true,
       1,
       {{1.0f, {0, 1, 0.0f, true}}}},
      {"a NaN rate does not advance",
       4,
       std::numeric_limits<float>::quiet_NaN(),
       0,
       true,
       1,
       {{1.0f, {0, 1, 0.0f, true}}}},
      {"a NaN or negative step is ignored",
       4,
       8,
       0,
       true,
       1,
       {{std::numeric_limits<float>::quiet_NaN(), {0, 1, 0.0f, true}}, {-1.0f, {0, 1, 0.0f, true}}}},
  };
  for (const TimingCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    Character c;
    c.Add(CountingAnimation({"hip", "arm"}, tc.frames, tc.compression), tc.listRate);
    CSkinnedObject& object = c.Object();
    object.Play(0, tc.loop, tc.speed);
    int step = 0;
    for (const auto& [dt, e] : tc.steps) {
      SCOPED_TRACE("step " + std::to_string(step++));
      object.Update(dt);
      const skin::Track& t = object.Track();
      EXPECT_EQ(t.currentFrame, e.current);
      EXPECT_EQ(t.nextFrame, e.next);
      EXPECT_FLOAT_EQ(t.phase, e.phase);
      EXPECT_EQ(t.playing, e.playing);
      EXPECT_EQ(t.finished, e.finished);
      EXPECT_EQ(t.looped, e.looped);
      // Frame f puts the hip at x = f: the pose blends between the frames.
      const float x = static_cast<float>(e.current) + (static_cast<float>(e.next) - static_cast<float>(e.current)) *
                                                          (e.current == e.next ? 0 : e.phase);
      EXPECT_NEAR(c.BonePosition(0).x, x, 1e-5f);
    }
  }
}

TEST(Playback, HugeStepsOnALoopReturnAtOnce) {
  Character c;
  c.Add(CountingAnimation({"hip"}, 5), 1000);
  CSkinnedObject& object = c.Object();
  object.Play(0, true, 1);
  object.Update(1e9f);
  EXPECT_TRUE(object.Track().playing);
  EXPECT_TRUE(object.Track().looped);
  EXPECT_LT(object.Track().currentFrame, 5u);
  EXPECT_GE(object.Track().phase, 0.0f);
  EXPECT_LE(object.Track().phase, 1.0f);
  // Frames far shorter than the precision of the step (a huge speed) must
  // not turn into countless frame steps either.
  object.Play(0, true, 1e30f);
  object.Update(1e9f);
  EXPECT_TRUE(object.Track().playing);
  EXPECT_LT(object.Track().currentFrame, 5u);
}

TEST(Playback, KeysAreReportedOncePerLoopIncludingTheLastFrame) {
  Character c;
  // 8 frames at 8 per second; keys in list-file frames (no compression).
  c.Add(CountingAnimation({"hip"}, 8), 8, {{"start", 0}, {"middle", 3.5f}, {"last", 7}});
  CSkinnedObject& object = c.Object();
  object.Play(0, true, 1);
  std::map<std::string, int> counts;
  // 0.75 frames per update: 32 updates are exactly three loops, and
  // positions land on 7 exactly (after 20 updates).
  for (int i = 0; i < 32; ++i) {
    object.Update(0.09375f);
    for (const std::string& key : object.ReportedKeys()) ++counts[key];
  }
  EXPECT_EQ(counts["start"], 3);
  EXPECT_EQ(counts["middle"], 3);
  EXPECT_EQ(counts["last"], 3);

  // A step across the wrap reports keys on both sides of it.
  object.Play(0, true, 1);
  object.Update(0.8125f); // to 6.5
  object.Update(0.25f);   // to 0.5 of the next loop: passes 7 and 0
  EXPECT_EQ(object.ReportedKeys(), (std::vector<std::string>{"start", "last"}));
}

TEST(Playback, KeysStopWithANonLoopingTrack) {
  Character c;
  c.Add(CountingAnimation({"hip"}, 4), 8, {{"three", 3}, {"one", 1}});
  CSkinnedObject& object = c.Object();
  object.Play(0, false, 1);
  object.Update(0.125f + 0.0625f); // to 1.5
  EXPECT_EQ(object.ReportedKeys(), std::vector<std::string>{"one"});
  object.Update(10.0f); // finishes: a track that stopped reports nothing
  EXPECT_TRUE(object.Track().finished);
  EXPECT_TRUE(object.ReportedKeys().empty());
  object.Update(0.1f);
  EXPECT_TRUE(object.ReportedKeys().empty());
  EXPECT_NEAR(c.BonePosition(0).x, 3, 1e-6f) << "a finished track holds its last frame";
}

} // namespace
} // namespace test
