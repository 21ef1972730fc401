// Morph animation: .tam decoding, frame conversion of animation lists,
// track playback, key reporting, vertex refresh and tag transforms.

#include <gtest/gtest.h>

#include <climits>

#include <cmath>

#include "model/model_resources.h"
#include "model/morph_model.h"
#include "model/morph_object.h"
#include "model_fixtures.h"

namespace {

// A .tam file of one surface: a triangle whose vertex v in frame f sits at
// x = (f * 10 + v) * 64 (1.0 per 64 with scale 1 and divisor 64), and one
// tag that moves along x and turns about y.
formats::TamFile MakeTam(std::uint32_t frames, int version = 4, std::uint32_t reduction = 0) {
  // Each of the `frames` frames stores its own three vertices in order, so vertex v of frame f
  // sits at index f * 3 + v of `surface.vertices`.
  formats::TamFile tam;
  tam.version = version;
  tam.scale = 1.0f;
  tam.divisor = 64;
  tam.frameCount = frames;
  tam.reduction = reduction;
  tam.materials = {test::MaterialWith("A"), test::MaterialWith("B")};
  tam.materials[1].twoSided = 1;
  formats::TamSurface surface;
  surface.name = "blob";
  surface.frameCount = frames;
  surface.vertexCount = 3;
  // The second triangle lists the same corners in the opposite winding.
  surface.triangles = {{{0, 1, 2}, 0}, {{0, 2, 1}, 7}}; // 7: past the end, the last material
  surface.uvs = {{0, 0}, {1, 0}, {0, 1}};
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::uint32_t v = 0; v < 3; ++v) {
      formats::MorphVertex vertex;
      vertex.x = static_cast<std::int16_t>((f * 10 + v) * 64);
      // Vertex 2 is raised by 64 (1.0) so the triangle has area in every frame.
      vertex.y = static_cast<std::int16_t>(v == 2 ? 64 : 0);
      // All normals point along +z; the loading test expects this normal to come out with y near
      // 1.
      vertex.normal = formats::EncodeNormal(0, 0, 1);
      surface.vertices.push_back(vertex);
    }
  }
  tam.surfaces = {surface};
  // The count of vertices per frame across all surfaces; the last test raises it past 65535 to
  // make loading fail.
  tam.vertexTotal = 3;
  tam.tags = {{"hand", {}}};
  // User text on tags is written only from version 4, which is why the loading test expects an
  // empty string for versions 1 and 2.
  if (version >= 4) tam.tags[0].userText = {1, "grip"};
  for (std::uint32_t f = 0; f < frames; ++f) {
    // A quarter turn per frame about y, so frame 1 is at 90 degrees and halfway between frames 0
    // and 1 is 45 degrees.
    const float angle = static_cast<float>(f) * render::kPi / 2.0f;
    formats::TamTagFrame frame;
    frame.origin = {static_cast<float>(f) * 2.0f, 0, 0};
    frame.axes = {formats::Vec3f{std::cos(angle), 0, -std::sin(angle)}, formats::Vec3f{0, 1, 0},
                  formats::Vec3f{std::sin(angle), 0, std::cos(angle)}};
    tam.tagFrames.push_back(frame);
  }
  // Versions 3 and up carry a frame map; here it is the identity.
  if (version >= 3) {
    for (std::uint32_t f = 0; f < frames; ++f) tam.frameMap.push_back(f);
  }
  return tam;
}

class MorphTest : public test::ModelFixture {
protected:
  // Writes the .tam under FX and, unless the list is empty, an animation.dat beside it, then
  // builds the object through the shared resources so the list is read at creation.
  CMorphObject* Create(const formats::TamFile& tam, const std::string& list, const std::string& name = "blob") {
    dir.Write("FX/" + name + ".tam", formats::WriteTam(tam));
    if (!list.empty()) dir.Write("FX/animation.dat", list);
    return CreateMorphObject(resources, device, "FX/" + name + ".tam");
  }
};

TEST_F(MorphTest, VertexPositionsScaleByScaleOverDivisorInEveryVersion) {
  struct Case {
    int version;
    float scale;
    std::uint32_t divisor;
    float x; // of vertex 1 in frame 0 (stored 64)
  };
  // Each case stores x = 64 for vertex 1 of frame 0, so x = 64 * scale / divisor: 64 * 1 / 64 = 1,
  // 64 * 2 / 32 = 4 and 64 * 1 / 128 = 0.5.
  for (const Case& c : {Case{1, 1, 64, 1.0f}, Case{2, 2, 32, 4.0f}, Case{4, 1, 128, 0.5f}}) {
    formats::TamFile tam = MakeTam(2, c.version);
    tam.scale = c.scale;
    tam.divisor = c.divisor;
    CMorphObject* object = Create(tam, "", "v" + std::to_string(c.version));
    CMorphModel* morph = object->Morph();
    ASSERT_TRUE(morph->IsLoaded()) << c.version;
    EXPECT_FLOAT_EQ(morph->Positions()[1].x, c.x) << c.version;
    // Frame 1 stores (10 + 1) * 64, eleven times frame 0's value.
    EXPECT_FLOAT_EQ(morph->Positions()[3 + 1].x, 11 * c.x) << c.version; // frame 1
    EXPECT_NEAR(morph->Normals()[0].y, 1.0f, 1e-5f);
    EXPECT_EQ(morph->Name(), "blob");
    // The bounds cover all frames; the largest x is vertex 2 of frame 1, stored (10 + 2) * 64.
    EXPECT_FLOAT_EQ(morph->Bounds().max.x, 12 * c.x);
    ASSERT_EQ(morph->Subsets().size(), 2u);
    EXPECT_EQ(morph->Subsets()[1].materialIndex, 1u);
    // This subset is the triangle whose material index 7 falls on material 1, which is two-sided,
    // so it counts two triangles.
    EXPECT_EQ(morph->Subsets()[1].triangleCount, 2u); // two-sided
    EXPECT_EQ(morph->Tags()[0].userText, c.version >= 4 ? "grip" : "");
  }
}

TEST_F(MorphTest, AnimationListFramesBecomeStoredFrames) {
  struct Case {
    const char* label;
    std::uint32_t frames;
    std::uint32_t reduction;
    std::vector<std::uint32_t> frameMap;
    std::int64_t listFrame;
    std::uint32_t storedIndex;
    double keyFrame;
  };
  // The map 0, 2, 4, ..., 18 has one entry per stored frame for the 10-frame cases.
  std::vector<std::uint32_t> everyOther;
  for (std::uint32_t f = 0; f < 10; ++f) everyOther.push_back(f * 2);
  // Worked from the expected values: the key frame is the list frame times the kept fraction (1 -
  // reduction / 100, at least 0.1), e.g. 99 * 0.5 = 49.5. The stored index rounds that half up
  // (49.5 to 50, 1.5 to 2) and clamps to frames - 1, so 250 becomes 59.
  const std::vector<Case> cases = {
      {"no reduction", 60, 0, {}, 17, 17, 17.0},
      {"half the frames", 60, 50, {}, 99, 50, 49.5},
      {"rounded to nearest", 60, 50, {}, 3, 2, 1.5},
      {"clamped to the stored frames", 60, 50, {}, 500, 59, 250.0},
      {"reduction floor of 10 percent", 60, 95, {}, 20, 2, 2.0},
      {"through a frame map", 10, 50, everyOther, 5, 3, 2.5},
      {"past the map's end", 10, 50, everyOther, 100, 9, 50.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Version 2 has no frame map; version 3 is used only where the case supplies one.
    formats::TamFile tam = MakeTam(c.frames, c.frameMap.empty() ? 2 : 3, c.reduction);
    if (!c.frameMap.empty()) tam.frameMap = c.frameMap;
    // Built with null arguments and fed bytes directly, so the model is loaded without going
    // through the resource cache.
    CMorphModel morph(nullptr, nullptr);
    ASSERT_TRUE(morph.LoadFromBytes(device, formats::WriteTam(tam), {}));
    EXPECT_EQ(morph.StoredFrameIndex(c.listFrame), c.storedIndex);
    EXPECT_NEAR(morph.StoredFrame(c.listFrame), c.keyFrame, 1e-5); // the factor is a float
  }

  // The '#' line is skipped; idle's frames 0 to 99 become stored 0 to 50 at reduction 50, and its
  // rate halves to 15. The key at list frame 40 becomes 20, the key naming a missing animation is
  // dropped, and "short" has no rate so it is not kept.
  CMorphObject* object = Create(MakeTam(60, 2, 50),
                                "# name first last rate\nidle:0:99:30\n<KEY>:idle:40:step\n"
                                "<KEY>:nothere:1:lost\nshort:1:2\n");
  ASSERT_EQ(object->Animations().size(), 1u);
  const model::MorphAnimation& idle = object->Animations()[0];
  EXPECT_EQ(idle.first, 0u);
  EXPECT_EQ(idle.last, 50u);
  EXPECT_FLOAT_EQ(idle.rate, 15.0f);
  EXPECT_EQ(idle.length, 99);
  ASSERT_EQ(idle.keys.size(), 1u);
  EXPECT_FLOAT_EQ(idle.keys[0].frame, 20.0f);
}

TEST_F(MorphTest, NonLoopingAnimationStopsOnTheBlendTowardsItsLastFrame) {
  // At rate 10 each frame step takes 0.1 s.
  CMorphObject* object = Create(MakeTam(8), "run:0:3:10\n");
  // Starting a track blends from the first frame towards the next one.
  object->Play(0, false, 1.0f);
  EXPECT_EQ(object->Track().next, 1u);
  object->Update(0.04f);
  // 0.04 s at 10 frames per second is 0.4 of a step.
  EXPECT_NEAR(object->Track().phase, 0.4f, 1e-5f);
  object->Update(0.12f); // frame 1, then the step to frame 2 reaches the end
  // Phase 0.6 + 1.2 would carry past frame 2, but the next frame is then the last one (3), so the
  // track stops there with the phase left at 0.6 instead of 0.8.
  object->Update(0.12f);
  const model::MorphTrack& track = object->Track();
  EXPECT_EQ(track.current, 2u);
  EXPECT_EQ(track.next, 3u);
  EXPECT_TRUE(track.finished);
  EXPECT_FALSE(track.playing);
  EXPECT_NEAR(track.phase, 0.6f, 1e-4f); // the phase of the update before
  // A finished track ignores further time.
  object->Update(5.0f);
  EXPECT_EQ(object->Track().current, 2u);
  EXPECT_NEAR(object->Track().phase, 0.6f, 1e-4f);
}

TEST_F(MorphTest, KeysAreReportedOncePerPassAcrossTheLoopWrap) {
  // Frames 0 to 4 at rate 10 make a 0.4 s loop in which frame 3 blends back to frame 0.
  CMorphObject* object = Create(MakeTam(8), "spin:0:4:10\n<KEY>:spin:0:start\n<KEY>:spin:2:middle\n");
  object->Play(0, true, 1.0f);
  int starts = 0, middles = 0, loops = 0;
  // Sixteen steps of 0.05 s add up to 0.8 s.
  for (int i = 0; i < 16; ++i) { // two loops of 0.4 s in exact steps
    object->Update(0.05f);
    for (const std::string& key : object->ReportedKeys()) {
      starts += key == "start";
      middles += key == "middle";
    }
    // `looped` is set only on an update that wrapped, so summing it counts the wraps.
    loops += object->Track().looped;
  }
  EXPECT_EQ(starts, 3); // at the start and at each wrap
  EXPECT_EQ(middles, 2);
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(object->Track().current, 0u);
  EXPECT_EQ(object->Track().next, 1u);

  // A zero step crosses no key, so nothing is reported even though the track sits on frame 0.
  object->Update(0.0f);
  EXPECT_TRUE(object->ReportedKeys().empty());
  // 100 s is exactly 250 loops, so only the 0.35 s left over counts: frame 3, halfway towards
  // frame 0.
  object->Update(100.0f + 0.35f); // many loops at once end where one would
  EXPECT_EQ(object->Track().current, 3u);
  EXPECT_EQ(object->Track().next, 0u);
  EXPECT_TRUE(object->Track().looped);
}

TEST_F(MorphTest, RatesAndSpeedsThatAreNotPositiveDoNotAdvance) {
  // Rates of 0, -5 and NaN for the first three animations; "fine" is used with bad speeds.
  CMorphObject* object = Create(MakeTam(8), "still:0:4:0\nback:0:4:-5\nodd:0:4:nan\nfine:0:4:10\n");
  struct Case {
    int animation;
    float speed;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 0}, Case{3, -2}, Case{3, NAN}, Case{3, INFINITY}}) {
    // Play restarts at the first frame, so each case begins from frame 0 with phase 0.
    object->Play(c.animation, true, c.speed);
    object->Update(1000.0f);
    EXPECT_EQ(object->Track().current, 0u) << c.animation << " " << c.speed;
    EXPECT_EQ(object->Track().phase, 0.0f);
  }
}

// Walk spans frames 2 to 6, a loop of 4 steps.
TEST_F(MorphTest, PosesAndRefreshBlendNeighbouringFrames) {
  CMorphObject* object = Create(MakeTam(8), "walk:2:6:10\n");
  // Loading posed animation 0 at its first frame.
  EXPECT_FALSE(object->Track().playing);
  EXPECT_EQ(object->Track().current, 2u);
  // 11.25 - 4 - 4 = 3.25 gives frame 3 with a quarter of the blend towards 4.
  object->PoseAt(0, 9.25f); // 2 + 9.25 is past 6: reduced by 4 twice
  EXPECT_EQ(object->Track().current, 3u);
  EXPECT_EQ(object->Track().next, 4u);
  EXPECT_NEAR(object->Track().phase, 0.25f, 1e-5f);
  object->PoseAt(7, 0.0f); // no such animation: ignored
  EXPECT_EQ(object->Track().current, 3u);

  // Writes the blended vertices of the current pose, 31 + 0.25 * (41 - 31) = 33.5 for vertex 1.
  object->RefreshVertices();
  const CMorphModel& morph = *object->Morph();
  // Vertex 1: x = 31 in frame 3 and 41 in frame 4.
  EXPECT_NEAR(morph.BlendedVertices()[1].x, 33.5f, 1e-4f);
  // Texture coordinates are copied from the surface, which gives vertex 1 (1, 0).
  EXPECT_EQ(morph.BlendedVertices()[1].u, 1.0f);
  device.ClearRecords();
  // One draw per subset, and the model has two.
  object->Draw(device, render::Matrix::Identity(), nullptr, {0, 0, 1}, true);
  EXPECT_EQ(device.Draws().size(), 2u);
}

TEST_F(MorphTest, TagTransformsInterpolateRotationAndOrigin) {
  CMorphObject* object = Create(MakeTam(4), "turn:0:3:10\n");
  // Halfway between frames 0 and 1 of the tag.
  object->PoseAt(0, 0.5f);
  // Origins move 0 to 2 and the axes turn 0 to 90 degrees, so the blend gives origin 1 and a 45
  // degree turn.
  const render::Matrix m = object->TagTransform(0);
  EXPECT_NEAR(m.m[3][0], 1.0f, 1e-5f); // halfway from 0 to 2
  const float c = std::cos(render::kPi / 4);
  EXPECT_NEAR(m.m[0][0], c, 1e-4f);
  // Only the size of this entry is checked, so the test does not depend on which way the turn is
  // signed.
  EXPECT_NEAR(std::fabs(m.m[0][2]), c, 1e-4f);
  EXPECT_NEAR(m.m[1][1], 1.0f, 1e-4f);
  // A tag index past the end gives the identity matrix.
  const render::Matrix none = object->TagTransform(5);
  EXPECT_EQ(none.m[3][0], 0.0f);
  EXPECT_EQ(none.m[0][0], 1.0f);
}

// Frame numbers at and past the ends of the int range: the list loads with
// clamped numbers and lengths instead of overflowing.
TEST_F(MorphTest, ExtremeFrameRangesInTheAnimationListAreClamped) {
  // Tabs separate fields as well as colons.
  CMorphObject* object = Create(MakeTam(4),
                                "wide\t-2147483648\t2147483647\t30\n"
                                "past\t-99999999999999\t99999999999999\t30\n"
                                "back\t2147483647\t-2147483648\t30\n"
                                "<KEY>:wide:99999999999999:hit\n",
                                "extreme");
  const std::vector<model::MorphAnimation>& animations = object->Animations();
  ASSERT_EQ(animations.size(), 3u);
  // The full int range, INT_MAX - INT_MIN, would overflow int, so the length is held at INT_MAX;
  // "past" exceeds int itself and gets the same.
  EXPECT_EQ(animations[0].length, INT_MAX);
  EXPECT_EQ(animations[1].length, INT_MAX);
  // A reversed range gives a negative length, clamped to INT_MIN.
  EXPECT_EQ(animations[2].length, INT_MIN);
  for (const model::MorphAnimation& animation : animations) {
    EXPECT_LE(animation.first, animation.last) << animation.name;
    // With 4 stored frames every range ends inside 0 to 3.
    EXPECT_LE(animation.last, 3u) << animation.name;
  }
  ASSERT_EQ(animations[0].keys.size(), 1u);
  EXPECT_TRUE(std::isfinite(animations[0].keys[0].frame));
  object->Play(0, true, 1.0f);
  // Playing a clamped range only has to run without asserting anything.
  object->Update(0.5f);
}

TEST_F(MorphTest, MissingFilesLeaveObjectsThatDoNothing) {
  // No such file exists, yet an object is still returned.
  CMorphObject* object = CreateMorphObject(resources, device, "FX/none.tam");
  EXPECT_FALSE(object->Morph()->IsLoaded());
  EXPECT_TRUE(object->Animations().empty());
  object->Play(0, true, 1.0f);
  object->Update(1.0f);
  device.ClearRecords();
  object->Draw(device, render::Matrix::Identity(), nullptr, {0, 0, 1}, true);
  EXPECT_TRUE(device.Draws().empty());

  // Morph data is shared; objects never are.
  CMorphObject* other = CreateMorphObject(resources, device, "fx\\NONE.tam");
  EXPECT_NE(other, object);
  EXPECT_EQ(other->Morph(), object->Morph());
  EXPECT_EQ(resources.Cache<CMorphModel>().RefCount(object->Morph()), 2u);

  formats::TamFile tam = MakeTam(3);
  tam.vertexTotal = 70000; // beyond 16-bit indices
  CMorphModel huge(nullptr, nullptr);
  // Loading refuses a vertex total that 16-bit indices cannot address.
  EXPECT_FALSE(huge.LoadFromBytes(device, formats::WriteTam(tam), {}));
}

} // namespace
