// The particle system as the play screen uses it: loading both files with
// their materials, finding and spawning effects by name, grouped drawing,
// glows, and requests for effects that do not exist.

#include <gtest/gtest.h>

#include <cmath>

#include "base/random.h"
#include "effects/particle_system.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace {

using render::Blend;
using render::RenderState;

// The four particle effects load as indices 0 to 3 in this order; "invisible" has no texture line,
// and the tests expect its emitter to have no material and never to be drawn.
constexpr const char* kParticles = R"(# effects of the test
[PARTICLE]
<NAME>: plain
<FREQUENCY>: -1
<TEXTURE>: PARTICLES/plain.png
[/PARTICLE]
[PARTICLE]
<NAME>: glowing
<FREQUENCY>: -1
<TEXTURE>: PARTICLES/spark.png: PARTICLES/sparka.png
[/PARTICLE]
[PARTICLE]
<NAME>: smoke
<FREQUENCY>: -1
<TEXTURE>: PARTICLES/spark.png: PARTICLES/sparka.png: NONE: PARTICLES/plain.png
[/PARTICLE]
[PARTICLE]
<NAME>: invisible
<FREQUENCY>: -1
[/PARTICLE]
)";

// The three glows are numbered after the particles, as indices 4 to 6. "halo" has FRAMES 0 and no
// LIFETIME. "pulse" swings scale between 1 and 3 and opacity between 0 and 1 at pi radians per
// second. "plain" shares its name with a particle, so the order of name lookup can be checked.
constexpr const char* kGlows = R"([GLOW]
<NAME>: halo
<TEXTURE>: PARTICLES/spark.png: PARTICLES/sparka.png
<SIZE>: 4
<FRAMES>: 0
<FRAME_SPEED>: 0
[/GLOW]
[GLOW]
<NAME>: pulse
<TEXTURE>: PARTICLES/spark.png: PARTICLES/sparka.png
<SCALE_SPEED>: 3.14159265
<MIN_SCALE_MAGNITUDE>: 1
<MAX_SCALE_MAGNITUDE>: 3
<FADE_SPEED>: 3.14159265
<MIN_FADE_MAGNITUDE>: 0
<MAX_FADE_MAGNITUDE>: 1
<FRAMES>: 2
<FRAME_SPEED>: 0.1
<LIFETIME>: 1
[/GLOW]
[GLOW]
<NAME>: plain
[/GLOW]
)";

struct SystemTest : ::testing::Test {
  // Members are built in declaration order, so dir exists before settings and resources take its
  // path; settings are changed and both files written before any test calls Load.
  SystemTest() : settings(nullptr, dir.Path(), dir.Path()), resources(&settings, dir.Path()), system(settings) {
    settings.SetInt(SettingId::PARTICLEDETAIL, 2);
    settings.SetInt(SettingId::ALPHAFADE, 1);
    test::WriteSolidPng(dir, "PARTICLES/plain.png", 8, 0xFF808080u);
    test::WriteSolidPng(dir, "PARTICLES/spark.png", 8, 0xFFFFC040u);
    test::WriteSolidPng(dir, "PARTICLES/sparka.png", 8, 0xFF808080u);
    dir.Write("PARTICLES/particles.dat", kParticles);
    dir.Write("PARTICLES/glows.dat", kGlows);
    // A fixed seed keeps any randomness in spawning the same from run to run.
    base::SeedRandom(99);
  }
  test::TempDir dir;
  CSettings settings;
  render::NullDevice device;
  CRefManager resources;
  CParticleSystem system;
};

TEST_F(SystemTest, LoadsBothFilesAndFindsEffectsInAnyCase) {
  ASSERT_TRUE(system.Load(device, resources));
  EXPECT_EQ(system.DefinitionCount(), 4);
  EXPECT_EQ(system.Glows().DefinitionCount(), 3);
  EXPECT_EQ(system.FindEffect("PLAIN"), 0); // particles come before glows of the same name
  EXPECT_EQ(system.FindEffect("Glowing"), 1);
  // "halo" is 4 because glows are numbered after the four particles.
  EXPECT_EQ(system.FindEffect("halo"), 4);
  EXPECT_EQ(system.FindEffect("PULSE"), 5);
  EXPECT_TRUE(system.IsGlow(5));
  EXPECT_FALSE(system.IsGlow(3));
  EXPECT_EQ(system.FindEffect("nothing"), -1);
  // Materials: the colour image alone has no alpha; with its alpha image it has.
  ASSERT_NE(system.Emitter(0)->Material(), nullptr);
  EXPECT_FALSE(system.Emitter(0)->Material()->HasAlpha());
  EXPECT_TRUE(system.Emitter(1)->Material()->HasAlpha());
  // The smoke texture line with four fields is what gives this emitter its multiplicative flag.
  EXPECT_TRUE(system.Emitter(2)->Definition().multiplicative);
  EXPECT_EQ(system.Emitter(3)->Material(), nullptr);
}

TEST_F(SystemTest, MissingFilesLeaveTheSystemEmpty) {
  // Both paths name files that do not exist, so Load fails and every later call must cope with an
  // empty system.
  EXPECT_FALSE(system.Load(device, resources, "PARTICLES/none.dat", "PARTICLES/none2.dat"));
  EXPECT_EQ(system.FindEffect("plain"), -1);
  // FindEffect gave -1 here, and index 0 names no effect either; neither spawn nor update nor draw
  // may create particles or issue draws.
  system.Spawn(system.FindEffect("plain"), {});
  system.Spawn(0, {});
  system.Update(0.1f);
  system.Draw(device, render::Matrix::Identity(), nullptr);
  EXPECT_EQ(system.LiveParticles(), 0u);
  EXPECT_TRUE(device.Draws().empty());
}

TEST_F(SystemTest, SpawnOfUnknownOrOutOfRangeEffectsDoesNothing) {
  ASSERT_TRUE(system.Load(device, resources));
  // Valid indices run from 0 to 6 (four particles plus three glows), so 7 is the first past the
  // end; INT_MAX and INT_MIN probe the extremes of the range check.
  for (int effect : {-1, -2, 7, 8, 1000, INT_MAX, INT_MIN}) system.Spawn(effect, {});
  system.Spawn("unknown", {});
  EXPECT_EQ(system.LiveParticles(), 0u);
  EXPECT_EQ(system.LiveGlows(), 0u);
  system.Spawn("glowing", {});
  system.Spawn(system.FindEffect("halo"), {});
  // One particle from "glowing" and one glow from "halo" show that spawning by name and by index
  // both reach their emitters.
  EXPECT_EQ(system.LiveParticles(), 1u);
  EXPECT_EQ(system.LiveGlows(), 1u);
  system.Clear();
  EXPECT_EQ(system.LiveParticles() + system.LiveGlows(), 0u);
}

TEST_F(SystemTest, DrawsGroupedByBlendingWithDepthWritesOff) {
  ASSERT_TRUE(system.Load(device, resources));
  // Spawned in reverse order of the passes.
  for (const char* name : {"glowing", "smoke", "plain", "invisible"}) system.Spawn(name, {0, 0, 0});
  // Depth writes are switched on first so the test can see Draw turn them off for its passes and
  // restore them afterwards.
  device.SetRenderState(RenderState::ZWriteEnable, 1);
  system.Draw(device, render::LookAtLH({0, 0, -20}, {}, {0, 1, 0}), nullptr);
  const auto draws = device.Draws();
  ASSERT_EQ(draws.size(), 3u); // the particle without a material is not drawn
  // The passes come out alpha-blended first (plain), multiplicative second (smoke) and additive
  // last (glowing), regardless of spawn order.
  const std::pair<Blend, Blend> expected[3] = {
      {Blend::SrcAlpha, Blend::InvSrcAlpha}, {Blend::Zero, Blend::SrcColor}, {Blend::One, Blend::One}};
  const CMaterial* materials[3] = {system.Emitter(0)->Material(), system.Emitter(2)->Material(),
                                   system.Emitter(1)->Material()};
  for (int i = 0; i < 3; ++i) {
    const render::DeviceState& s = *draws[i]->state;
    EXPECT_EQ(s.Get(RenderState::SrcBlend), static_cast<std::uint32_t>(expected[i].first)) << i;
    EXPECT_EQ(s.Get(RenderState::DestBlend), static_cast<std::uint32_t>(expected[i].second)) << i;
    EXPECT_EQ(s.Get(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(s.Get(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(s.Get(RenderState::Lighting), 0u);
    EXPECT_EQ(s.textures[0], materials[i]->BaseDeviceTexture()) << i;
  }
  // Multiplicative particles fade towards white.
  EXPECT_EQ(draws[1]->state->Get(RenderState::TextureFactor) & 0xFFFFFFu, 0xFFFFFFu);
  // After drawing, the device is back to its earlier state: no blending, depth writes on.
  EXPECT_EQ(device.State().Get(RenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(device.State().Get(RenderState::ZWriteEnable), 1u);
}

TEST_F(SystemTest, GlowWithoutFramesUsesOneFrameAndShowsForItsFrame) {
  ASSERT_TRUE(system.Load(device, resources));
  GlowEmitter* halo = system.Glows().Emitter(0);
  ASSERT_NE(halo, nullptr);
  // With FRAMES 0 the atlas is a 1 by 1 grid, so one frame spans the whole texture step of 1.0.
  EXPECT_EQ(halo->Grid(), 1);
  EXPECT_EQ(halo->Step(), 1.0f);
  // The fourth argument is the spawn scale, which doubles SIZE 4 to a quad 8 units wide.
  system.Spawn("halo", {0, 0, 0}, {}, 2.0f);
  system.Update(0.016f);
  EXPECT_EQ(halo->At(0).frame, 0);
  system.Draw(device, render::LookAtLH({0, 0, -20}, {}, {0, 1, 0}), nullptr);
  const auto& batch = halo->Batch();
  // Six vertices are the two triangles of the single quad.
  ASSERT_EQ(batch.size(), 6u);
  // The whole texture on a quad of SIZE x the spawn scale, finite everywhere.
  EXPECT_FLOAT_EQ(batch[1].u, 1);
  EXPECT_FLOAT_EQ(batch[2].v, 1);
  // The top edge measures 8 × cos(1°) ≈ 7.9988 along x, well within the 0.2 tolerance.
  EXPECT_NEAR(batch[1].x - batch[0].x, 8, 0.2f); // rotated by its default 1 degree
  // LIFETIME 0: gone after the frame it was shown in.
  system.Update(0.016f);
  system.Update(0.016f);
  EXPECT_EQ(system.LiveGlows(), 0u);
}

TEST_F(SystemTest, GlowPulsesScaleAndOpacityAndAnimates) {
  ASSERT_TRUE(system.Load(device, resources));
  GlowEmitter* pulse = system.Glows().Emitter(1);
  system.Spawn("pulse", {0, 0, 0});
  system.Update(0.5f); // phase pi/2: the top of both pulses
  ASSERT_EQ(pulse->Count(), 1u);
  // With scale speed pi, 0.5 s gives sin(pi/2) = 1, so scale reaches its maximum of 3 and opacity
  // its maximum, which is 255 on the 0 to 255 scale.
  EXPECT_NEAR(pulse->At(0).scale, 3, 1e-4f);
  EXPECT_NEAR(pulse->At(0).opacity, 255, 1e-3f);
  EXPECT_NEAR(pulse->At(0).frame, 1, 1e-4f); // 2 x 2 frames at 0.1 s, wrapped
  system.Update(1.0f);                       // phase 3 pi/2: the bottom
  EXPECT_NEAR(pulse->At(0).scale, 1, 1e-4f);
  EXPECT_NEAR(pulse->At(0).opacity, 0, 1e-3f);
  // After 1.5 s, 15 frames have passed, and 15 wraps to frame 3 of the 4; only the wrapped range
  // is checked.
  EXPECT_GE(pulse->At(0).frame, -0.5f);
  EXPECT_LT(pulse->At(0).frame, 3.5f);
}

TEST_F(SystemTest, OffScreenGlowIsNotDrawn) {
  settings.SetInt(SettingId::SCREENWIDTH, 800);
  settings.SetInt(SettingId::SCREENHEIGHT, 600);
  ASSERT_TRUE(system.Load(device, resources));
  CCamera camera(settings);
  camera.eye = {0, 0, -20};
  camera.target = {0, 0, 0};
  camera.Update();
  // The glow sits 480 units behind a camera at z = -20 that looks towards +z, so it falls outside
  // the view.
  system.Spawn("pulse", {0, 0, -500});
  system.Draw(device, camera.View(), &camera);
  EXPECT_TRUE(system.Glows().Emitter(1)->Batch().empty());
  // Draw leaves a culled glow with opacity -1, and the next Update brings that value back to zero
  // or above.
  EXPECT_EQ(system.Glows().Emitter(1)->At(0).opacity, -1);
  system.Update(0.01f);
  EXPECT_GE(system.Glows().Emitter(1)->At(0).opacity, 0);
}

} // namespace
