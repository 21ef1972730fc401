// Particle emitters: spawning (probability, random ranges, capacity), the
// simulation (fading, lifetime, animation, scale), orientation and culling.

#include <gtest/gtest.h>

#include <cmath>

#include "base/random.h"
#include "effects/particle_emitter.h"
#include "render/material.h"
#include "render/null/null_device.h"
#include "scene/camera.h"
#include "settings/settings.h"

namespace {

using render::Vec3;

// Every emitter test starts from full particle detail, alpha fading on and a fixed random seed.
struct EmitterTest : ::testing::Test {
  EmitterTest() : settings(nullptr, "", "") {
    // Detail 2 makes every request spawn, as the probability table below shows.
    settings.SetInt(SettingId::PARTICLEDETAIL, 2);
    settings.SetInt(SettingId::ALPHAFADE, 1);
    // A fixed seed makes the random start values the same on every run.
    base::SeedRandom(1234);
  }
  // A definition that always spawns.
  static ParticleDefinition Always() {
    // A frequency of -1 spawns on every request, whatever the detail or rate. Gravity is zeroed,
    // so a particle does not drift unless a test adds motion.
    ParticleDefinition d;
    d.frequency = -1;
    d.gravity = {};
    return d;
  }
  // Updates in steps of `dt` until the emitter is empty; the time taken.
  static float TimeToDie(ParticleEmitter& emitter, float dt, float limit = 100) {
    // Time is counted in steps of dt, so the result is exact only to one step. The limit ends the
    // loop for a particle that never dies.
    float t = 0;
    while (emitter.Count() > 0 && t < limit) {
      emitter.Update(dt);
      t += dt;
    }
    return t;
  }
  // Emitters take these settings, and a setting changed later in a test also changes how an
  // emitter built earlier draws, as the ALPHAFADE change below shows.
  CSettings settings;
};

TEST_F(EmitterTest, SpawnProbabilityFollowsDensityFrequencyAndRate) {
  struct Case {
    int detail;
    float frequency;
    float rate;
    double expected; // share of requests that make a particle
  };
  // Detail 0, 1 and 2 give shares of 0.25, 0.75 and 1. Detail 7 acts like 2, and -3 like 0. A
  // positive frequency and the rate multiply in, so 0.5 times 0.5 gives 0.25. A negative frequency
  // spawns every time, even at rate 0.
  const Case cases[] = {{0, 1, 1, 0.25}, {1, 1, 1, 0.75}, {2, 1, 1, 1.0}, {2, 0.25, 1, 0.25}, {2, 0.5, 0.5, 0.25},
                        {0, -1, 1, 1.0}, {2, -1, 0, 1.0}, {7, 1, 1, 1.0}, {-3, 1, 1, 0.25}};
  for (const Case& c : cases) {
    settings.SetInt(SettingId::PARTICLEDETAIL, c.detail);
    ParticleDefinition d = Always();
    d.frequency = c.frequency;
    // Capacity is raised so the cap never limits the count being measured.
    d.maximumParticles = kMaxParticlesPerEmitter;
    ParticleEmitter emitter(settings, d);
    const int requests = 8000;
    for (int i = 0; i < requests; ++i) emitter.Spawn({}, {}, 1, c.rate);
    EXPECT_NEAR(static_cast<double>(emitter.Count()) / requests, c.expected, 0.03)
        << "detail " << c.detail << " frequency " << c.frequency << " rate " << c.rate;
  }
}

TEST_F(EmitterTest, FullEmitterIgnoresSpawnsUntilParticlesDie) {
  ParticleDefinition d = Always();
  // With room for 3, the fourth and fifth spawns are refused rather than replacing older
  // particles. The particles at x = 0, 1 and 2 stay, the newest at index 0.
  d.maximumParticles = 3;
  d.minLifetime = d.maxLifetime = 0.5f;
  ParticleEmitter emitter(settings, d);
  for (int i = 0; i < 5; ++i) emitter.Spawn({float(i), 0, 0}, {}, 1, 1);
  ASSERT_EQ(emitter.Count(), 3u);
  EXPECT_FLOAT_EQ(emitter.At(0).position.x, 2); // newest first
  EXPECT_FLOAT_EQ(emitter.At(2).position.x, 0);
  // 0.6 s is longer than the 0.5 s lifetime, so all three die together and the emitter accepts
  // spawns again.
  emitter.Update(0.6f);
  EXPECT_EQ(emitter.Count(), 0u);
  EXPECT_TRUE(emitter.Spawn({}, {}, 1, 1));
}

TEST_F(EmitterTest, RandomStartValuesStayWithinTheirRanges) {
  ParticleDefinition d = Always();
  d.maximumParticles = 2000;
  d.minStartingOffset = {-1, -2, -3};
  d.maxStartingOffset = {1, 2, 3};
  d.minStartingVelocity = {-5, 10, 0};
  d.maxStartingVelocity = {5, 20, 0};
  d.minStartingScaleX = 0.5f, d.maxStartingScaleX = 1.5f;
  d.minStartingScaleY = 2, d.maxStartingScaleY = 4;
  d.minStartingOpacity = 100, d.maxStartingOpacity = 200;
  d.minLifetime = 1, d.maxLifetime = 3;
  d.minStartingZOrientation = 0, d.maxStartingZOrientation = 360;
  d.minRotationSpeed = -90, d.maxRotationSpeed = 90;
  d.minAnimationLifetime = 1, d.maxAnimationLifetime = 3;
  d.framesX = 4, d.framesY = 4;
  d.minStartingFrame = 0, d.maxStartingFrame = 15;
  ParticleEmitter emitter(settings, d);
  // Spawns at (10, 20, 30) with a push of (1, 1, 1) and a spawn scale of 2.
  const Vec3 at{10, 20, 30}, push{1, 1, 1};
  for (int i = 0; i < 2000; ++i) emitter.Spawn(at, push, 2, 1);
  ASSERT_EQ(emitter.Count(), 2000u);
  float lowX = 1e9f, highX = -1e9f;
  bool sawMiddleCycles = false;
  for (std::size_t i = 0; i < emitter.Count(); ++i) {
    const Particle& p = emitter.At(i);
    // Position is the spawn point plus the offset: 10±1, 20±2 and 30±3.
    EXPECT_TRUE(p.position.x >= 9 && p.position.x <= 11 && p.position.y >= 18 && p.position.y <= 22 &&
                p.position.z >= 27 && p.position.z <= 33);
    // Velocity is the push plus the drawn velocity: x from -5+1 to 5+1, y from 10+1 to 20+1, and z
    // exactly 0+1.
    EXPECT_TRUE(p.velocity.x >= -4 && p.velocity.x <= 6 && p.velocity.y >= 11 && p.velocity.y <= 21 &&
                p.velocity.z == 1);
    EXPECT_TRUE(p.scaleX >= 1 && p.scaleX <= 3); // times the spawn scale 2
    EXPECT_TRUE(p.scaleY >= 4 && p.scaleY <= 8);
    EXPECT_TRUE(p.opacity >= 100 && p.opacity <= 200);
    EXPECT_TRUE(p.lifetime >= 1 && p.lifetime <= 3);
    EXPECT_TRUE(p.zOrientation >= 0 && p.zOrientation <= 360);
    EXPECT_TRUE(p.rotationSpeed >= -90 && p.rotationSpeed <= 90);
    EXPECT_TRUE(p.animationLifetime >= 1 && p.animationLifetime <= 3);
    // The starting frame is a whole number from 0 to 15, the cells of the 4 by 4 grid.
    EXPECT_TRUE(p.frame >= 0 && p.frame <= 15 && p.frame == std::floor(p.frame));
    EXPECT_EQ(p.age, 0);
    lowX = std::min(lowX, p.position.x);
    highX = std::max(highX, p.position.x);
    sawMiddleCycles |= p.animationLifetime == 2;
  }
  // The draws spread over the range rather than sitting at one end.
  EXPECT_LT(lowX, 9.1f);
  EXPECT_GT(highX, 10.9f);
  EXPECT_TRUE(sawMiddleCycles); // truncated draws: 3 only for the top draw
}

TEST_F(EmitterTest, UniformScaleWhenMinimumYIsMinusOne) {
  ParticleDefinition d = Always();
  d.minStartingScaleX = 0.5f, d.maxStartingScaleX = 3;
  // A y minimum of -1 makes y copy x, so the y maximum of 100 is ignored.
  d.minStartingScaleY = -1, d.maxStartingScaleY = 100;
  ParticleEmitter emitter(settings, d);
  for (int i = 0; i < 20; ++i) emitter.Spawn({}, {}, 1.5f, 1);
  // Both axes are equal, with the spawn scale of 1.5 applied to each.
  for (std::size_t i = 0; i < emitter.Count(); ++i) EXPECT_EQ(emitter.At(i).scaleX, emitter.At(i).scaleY);
}

TEST_F(EmitterTest, FadingParticleDiesBelowZeroOrBelowSeventyFive) {
  ParticleDefinition d = Always();
  d.fadeSpeed = -100;
  d.minLifetime = d.maxLifetime = 5;
  // ALPHAFADE decides when a fading particle dies. Starting at 255 and losing 100 per second, it
  // reaches 0 after 2.55 s and 75 after 1.8 s, and the 0.01 s steps end within one step of those
  // times.
  for (int alphaFade : {0, 1}) {
    settings.SetInt(SettingId::ALPHAFADE, alphaFade);
    ParticleEmitter emitter(settings, d);
    emitter.Spawn({}, {}, 1, 1);
    EXPECT_NEAR(TimeToDie(emitter, 0.01f), alphaFade ? 2.56f : 1.81f, 0.011f) << "ALPHAFADE " << alphaFade;
  }
}

TEST_F(EmitterTest, LifetimeGravityRotationAndScaleFloor) {
  ParticleDefinition d = Always();
  d.minLifetime = d.maxLifetime = 1;
  d.gravity = {0, -10, 0};
  d.minRotationSpeed = d.maxRotationSpeed = 90;
  d.minStartingZOrientation = d.maxStartingZOrientation = 0;
  d.scaleSpeedX = -5;
  d.scaleSpeedY = 2;
  ParticleEmitter emitter(settings, d);
  // The push of (1, 0, 0) becomes the starting velocity.
  emitter.Spawn({0, 0, 0}, {1, 0, 0}, 1, 1);
  emitter.Update(0.5f);
  ASSERT_EQ(emitter.Count(), 1u);
  const Particle& p = emitter.At(0);
  // After 0.5 s, gravity of -10 has made the y velocity -5, and y moves by -5 × 0.5 while x moves
  // by 1 × 0.5. Rotation at 90 per second gives 45. scaleX would be 1 - 5 × 0.5 = -1.5, so it is
  // held at kMinScale, and scaleY is 1 + 2 × 0.5 = 2.
  EXPECT_FLOAT_EQ(p.velocity.y, -5);
  EXPECT_FLOAT_EQ(p.position.y, -2.5f); // velocity first, then position
  EXPECT_FLOAT_EQ(p.position.x, 0.5f);
  EXPECT_FLOAT_EQ(p.zOrientation, 45);
  EXPECT_FLOAT_EQ(p.scaleX, ParticleEmitter::kMinScale);
  EXPECT_FLOAT_EQ(p.scaleY, 2);
  EXPECT_FLOAT_EQ(p.age, 0.5f);
  // An age of 0.99 s is still within the 1 s lifetime, and 0.02 s more passes it.
  emitter.Update(0.49f);
  EXPECT_EQ(emitter.Count(), 1u);
  emitter.Update(0.02f);
  EXPECT_EQ(emitter.Count(), 0u);
}

TEST_F(EmitterTest, FlipBookCyclesAndAnimationLifetime) {
  ParticleDefinition d = Always();
  d.framesX = 4, d.framesY = 2;
  d.frameSpeed = 0.1f;
  d.minLifetime = d.maxLifetime = 10;
  ParticleEmitter emitter(settings, d);
  // A 4 by 2 grid gives 8 frames, each a quarter of the texture wide and half of it tall.
  ASSERT_EQ(emitter.TotalFrames(), 8);
  EXPECT_FLOAT_EQ(emitter.StepU(), 0.25f);
  EXPECT_FLOAT_EQ(emitter.StepV(), 0.5f);
  emitter.Spawn({}, {}, 1, 1);
  // Frames 0..7 in 0.8 s: row-major in the grid.
  const float expectU[8] = {0, 0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f};
  const float expectV[8] = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f};
  for (int f = 0; f < 8; ++f) {
    float u, v;
    // FrameShift turns a frame value into the texture offset of its cell.
    emitter.FrameShift(emitter.At(0).frame, u, v);
    EXPECT_FLOAT_EQ(u, expectU[f]) << f;
    EXPECT_FLOAT_EQ(v, expectV[f]) << f;
    emitter.Update(0.1f);
  }
  // Eight steps of 0.1 s, at 0.1 s a frame, wrap the flip book once, back to frame 0.
  EXPECT_EQ(emitter.At(0).completedCycles, 1);
  EXPECT_NEAR(emitter.At(0).frame, 0, 1e-4f);

  // Two cycles of animation end the particle whatever its lifetime.
  d.minAnimationLifetime = d.maxAnimationLifetime = 2;
  ParticleEmitter cycling(settings, d);
  cycling.Spawn({}, {}, 1, 1);
  EXPECT_NEAR(TimeToDie(cycling, 0.01f), 1.56f, 0.011f);
}

TEST_F(EmitterTest, FrameSpeedZeroHoldsTheFrameAndTheLifetimeCounts) {
  ParticleDefinition d = Always();
  d.framesX = 2, d.framesY = 2;
  d.frameSpeed = 0;
  // Frame 3 is the last cell of the 2 by 2 grid.
  d.minStartingFrame = d.maxStartingFrame = 3;
  d.minAnimationLifetime = d.maxAnimationLifetime = 1;
  d.minLifetime = d.maxLifetime = 0.5f;
  ParticleEmitter emitter(settings, d);
  emitter.Spawn({}, {}, 1, 1);
  emitter.Update(0.25f);
  ASSERT_EQ(emitter.Count(), 1u);
  // With a frame speed of 0, the frame stays at 3 and no cycle ever completes. The particle
  // therefore lives out its 0.5 s, and 0.25 s remain after the first update.
  EXPECT_FLOAT_EQ(emitter.At(0).frame, 3);
  EXPECT_TRUE(std::isfinite(emitter.At(0).frame));
  EXPECT_NEAR(TimeToDie(emitter, 0.01f), 0.25f, 0.011f);
}

TEST_F(EmitterTest, AxesMatchTheWorldMatrix) {
  ParticleDefinition d = Always();
  d.sizeX = 2, d.sizeY = 3;
  for (bool directed : {false, true}) {
    d.directed = directed;
    ParticleEmitter emitter(settings, d);
    Particle p;
    p.position = {1, 2, 3};
    p.velocity = {0.3f, 0.4f, -1};
    p.scaleX = 1.5f, p.scaleY = 0.5f;
    p.zOrientation = 30;
    // A rotated, non-axis-aligned basis, so any mix-up between axes shows in the comparison.
    const render::Matrix basis = render::RotationY(0.7f) * render::RotationX(-0.2f);
    const render::Matrix world = emitter.WorldMatrix(p, basis);
    Vec3 axisX, axisY;
    // The axes must match the world matrix's images of unit x and y, for both billboards and
    // directed particles. The matrix must also place the origin at the particle's position.
    emitter.Axes(p, basis, axisX, axisY);
    const Vec3 wx = render::TransformNormal({1, 0, 0}, world);
    const Vec3 wy = render::TransformNormal({0, 1, 0}, world);
    EXPECT_NEAR(render::Length(axisX - wx), 0, 1e-5f) << directed;
    EXPECT_NEAR(render::Length(axisY - wy), 0, 1e-5f) << directed;
    EXPECT_NEAR(render::Length(render::TransformCoord({}, world) - p.position), 0, 1e-5f);
  }
}

TEST_F(EmitterTest, DirectedOrientationFollowsTheMotion) {
  struct Case {
    Vec3 velocity;
    Vec3 up; // where the quad's +y goes
  };
  const Case cases[] = {{{0, 5, 0}, {0, 0, 1}},  // straight up: up is +z
                        {{0, -5, 0}, {0, 0, 1}}, // straight down
                        {{3, 0, 0}, {0, 1, 0}},  // sideways: up stays +y
                        {{0, 0, -2}, {0, 1, 0}}};
  for (const Case& c : cases) {
    // The quad's +z, its normal, must follow the normalised velocity. Its +y goes to +z for
    // vertical motion and stays +y otherwise.
    const render::Matrix o = ParticleEmitter::DirectedOrientation(c.velocity);
    const Vec3 normal = render::TransformNormal({0, 0, 1}, o);
    const Vec3 up = render::TransformNormal({0, 1, 0}, o);
    EXPECT_NEAR(render::Length(normal - render::Normalize(c.velocity)), 0, 1e-5f);
    EXPECT_NEAR(render::Dot(up, c.up), 1, 1e-5f) << c.velocity.x << " " << c.velocity.y << " " << c.velocity.z;
  }
}

struct DrawTest : EmitterTest {
  // Update runs after the screen and clip settings are set, so the camera, tilted from (10, 30,
  // -40) towards (0, 0, 20), is built from them.
  DrawTest() : camera(settings) {
    settings.SetInt(SettingId::SCREENWIDTH, 800);
    settings.SetInt(SettingId::SCREENHEIGHT, 600);
    settings.SetFloat(FloatSettingId::NEARCLIP, 1.0f);
    settings.SetFloat(FloatSettingId::FARCLIP, 500.0f);
    camera.eye = {10, 30, -40};
    camera.target = {0, 0, 20};
    camera.Update();
  }
  render::NullDevice device;
  CMaterial material;
  CCamera camera;
};

TEST_F(DrawTest, QuadsFaceTheCamera) {
  ParticleDefinition d = Always();
  d.sizeX = 2, d.sizeY = 4;
  d.minStartingZOrientation = d.maxStartingZOrientation = 0;
  ParticleEmitter emitter(settings, d);
  emitter.SetMaterial(&material);
  emitter.Spawn({5, 1, 10}, {}, 1, 1);
  // Draw fills the emitter's vertex batch and issues the draws, which the null device keeps for
  // inspection.
  emitter.Draw(device, camera.Basis(), &camera);
  const auto& batch = emitter.Batch();
  // One quad gives six vertices.
  ASSERT_EQ(batch.size(), 6u);
  // Corners 0, 1, 2 of the fan: top left, top right, bottom right.
  const Vec3 topLeft{batch[0].x, batch[0].y, batch[0].z}, topRight{batch[1].x, batch[1].y, batch[1].z},
      bottomRight{batch[2].x, batch[2].y, batch[2].z};
  const Vec3 forward = render::Normalize(camera.target - camera.eye);
  // The quad's edges: across the top, then down the right side.
  const Vec3 right = topRight - topLeft, down = bottomRight - topRight;
  // At scale 1 the edge lengths equal sizeX and sizeY, and both edges lie perpendicular to the
  // view direction.
  EXPECT_NEAR(render::Length(right), 2, 1e-4f);
  EXPECT_NEAR(render::Length(down), 4, 1e-4f);
  EXPECT_NEAR(render::Dot(right, forward), 0, 1e-4f);
  EXPECT_NEAR(render::Dot(down, forward), 0, 1e-4f);
  // Right on screen is the camera's right; down is against its up.
  const render::Matrix& view = camera.View();
  // In view space the right edge points along +x and the down edge along -y, each by its full
  // length.
  EXPECT_GT(render::TransformNormal(right, view).x, 1.99f);
  EXPECT_LT(render::TransformNormal(down, view).y, -3.99f);
  // One draw call; the texture stage blends from black by the vertex alpha.
  const auto draws = device.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->primitiveCount, 2u);
  EXPECT_EQ(draws[0]->state->Get(0, render::TextureStageState::ColorOp),
            static_cast<std::uint32_t>(render::TextureOp::BlendDiffuseAlpha));
  // A particle that is not multiplicative blends towards black, so the colour bits of the texture
  // factor are 0.
  EXPECT_EQ(draws[0]->state->Get(render::RenderState::TextureFactor) & 0xFFFFFFu, 0u);
}

TEST_F(DrawTest, DoubleSidedAddsTheBackFaceAndAnimationShiftsTexture) {
  ParticleDefinition d = Always();
  d.doubleSided = true;
  d.framesX = 4, d.framesY = 2;
  d.minStartingFrame = d.maxStartingFrame = 6;
  ParticleEmitter emitter(settings, d);
  emitter.SetMaterial(&material);
  emitter.Spawn({0, 0, 20}, {}, 1, 1);
  // With no camera, nothing is culled.
  emitter.Draw(device, camera.Basis(), nullptr);
  const auto& batch = emitter.Batch();
  // A double-sided quad gives twelve vertices, front and back.
  ASSERT_EQ(batch.size(), 12u);
  // Frame 6: column 2, row 1; the top-left corner's coordinates are shifted.
  EXPECT_FLOAT_EQ(batch[0].u, 0.5f);
  EXPECT_FLOAT_EQ(batch[0].v, 0.5f);
  EXPECT_FLOAT_EQ(batch[1].u, 0.75f);
  // The back triangles (0, 3, 4) and (0, 4, 5) of the fan run through the
  // front's corners in reverse: 4 is the bottom right, 5 the top right.
  EXPECT_FLOAT_EQ(batch[8].x, batch[2].x);
  EXPECT_FLOAT_EQ(batch[8].y, batch[2].y);
  EXPECT_FLOAT_EQ(batch[11].x, batch[1].x);
  EXPECT_FLOAT_EQ(batch[11].y, batch[1].y);
}

TEST_F(DrawTest, FadingColoursByOpacityTowardsTheNeutral) {
  ParticleDefinition d = Always();
  d.fadeSpeed = -10;
  d.multiplicative = true;
  d.minStartingOpacity = d.maxStartingOpacity = 100.4f;
  ParticleEmitter emitter(settings, d);
  emitter.SetMaterial(&material);
  emitter.Spawn({0, 0, 20}, {}, 1, 1);
  emitter.Draw(device, camera.Basis(), &camera);
  ASSERT_FALSE(emitter.Batch().empty());
  // An opacity of 100.4 becomes the alpha byte 0x64 (100) over white. A multiplicative particle
  // fades towards white, so every colour bit of the texture factor is set.
  EXPECT_EQ(emitter.Batch()[0].colour, 0x64FFFFFFu);
  EXPECT_EQ(device.Draws()[0]->state->Get(render::RenderState::TextureFactor) & 0xFFFFFFu, 0xFFFFFFu);
  // Without ALPHAFADE the particle is drawn at full strength.
  settings.SetInt(SettingId::ALPHAFADE, 0);
  emitter.Draw(device, camera.Basis(), &camera);
  EXPECT_EQ(emitter.Batch()[0].colour, 0xFFFFFFFFu);
}

TEST_F(DrawTest, ParticlesOutsideTheViewAreCulledAndDieNextUpdate) {
  ParticleDefinition d = Always();
  d.fadeSpeed = 500; // a fade-in would otherwise lift the culled opacity above 0
  d.minLifetime = d.maxLifetime = 10;
  ParticleEmitter emitter(settings, d);
  emitter.SetMaterial(&material);
  emitter.Spawn({0, 0, 20}, {}, 1, 1);   // in view
  emitter.Spawn({0, 0, -400}, {}, 1, 1); // behind the camera, outside the volume's box
  emitter.Spawn({0, 0, 2000}, {}, 1, 1); // beyond the far plane
  emitter.Draw(device, camera.Basis(), &camera);
  // Only the particle in view reaches the batch.
  EXPECT_EQ(emitter.Batch().size(), 6u);
  // Newest first: index 0 is the particle beyond the far plane and index 1 the one behind the
  // camera. Both are marked with opacity -1.
  EXPECT_EQ(emitter.At(0).opacity, -1);
  EXPECT_EQ(emitter.At(1).opacity, -1);
  EXPECT_GT(emitter.At(2).opacity, 0);
  // The next update removes the marked particles, leaving the one at z = 20.
  emitter.Update(0.016f);
  ASSERT_EQ(emitter.Count(), 1u);
  EXPECT_FLOAT_EQ(emitter.At(0).position.z, 20);
  // Without a camera nothing is culled.
  emitter.Spawn({0, 0, -400}, {}, 1, 1);
  emitter.Draw(device, camera.Basis(), nullptr);
  // Two particles give twelve vertices, including the spawn behind the camera that was culled
  // before.
  EXPECT_EQ(emitter.Batch().size(), 12u);
}

TEST_F(DrawTest, NothingDrawnWithoutMaterialOrWhenDisabled) {
  ParticleEmitter emitter(settings, Always());
  emitter.Spawn({0, 0, 20}, {}, 1, 1);
  // Without SetMaterial, nothing is drawn.
  emitter.Draw(device, camera.Basis(), nullptr);
  EXPECT_TRUE(device.Draws().empty());
  emitter.SetEnabled(false);
  // A disabled emitter refuses spawns.
  EXPECT_FALSE(emitter.Spawn({0, 0, 20}, {}, 1, 1));
  emitter.Update(5); // a disabled emitter does not simulate either
  // The particle spawned before disabling survives a 5 s update, far past the 1 s default
  // lifetime.
  EXPECT_EQ(emitter.Count(), 1u);
}

} // namespace
