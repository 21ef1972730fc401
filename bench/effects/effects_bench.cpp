// 10,000 live particles in five emitters, updated and drawn once per frame
// on the recording device.

#include <benchmark/benchmark.h>

#include <string>

#include "base/random.h"
#include "effects/particle_system.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace {

// Five emitters of 2,000 make 10,000 particles, the count BM_UpdateAndDraw checks after its loop.
constexpr int kEmitters = 5;
constexpr int kPerEmitter = 2000;

// Particles that live for the whole run and stay in view: slow drift, spin,
// a flip-book, fading on.
ParticleTable MakeTable() {
  ParticleTable table;
  for (int i = 0; i < kEmitters; ++i) {
    ParticleDefinition d;
    d.name = "BENCH" + std::to_string(i);
    d.frequency = -1;
    d.textures.names = {"P/spark.png", i % 2 ? "P/sparka.png" : "", ""};
    // Each render flag goes to a different emitter: 4 is multiplicative, 3 double-sided and 2
    // directed.
    d.multiplicative = i == 4;
    d.doubleSided = i == 3;
    d.directed = i == 2;
    d.maximumParticles = kPerEmitter;
    d.fadeSpeed = 0.001f;
    // A 4 by 4 flip-book has 16 frames, which starting frames of up to 15 cover.
    d.framesX = d.framesY = 4;
    d.frameSpeed = 0.05f;
    d.gravity = {0, 0.01f, 0};
    d.minRotationSpeed = -90, d.maxRotationSpeed = 90;
    d.minStartingOffset = {-20, 0, -20}, d.maxStartingOffset = {20, 20, 20};
    d.minStartingVelocity = {-0.01f, 0.01f, -0.01f}, d.maxStartingVelocity = {0.01f, 0.02f, 0.01f};
    d.minStartingZOrientation = 0, d.maxStartingZOrientation = 360;
    // Equal bounds give every particle the same lifetime, so none expires ahead of the rest.
    d.minLifetime = d.maxLifetime = 1e6f;
    d.maxStartingFrame = 15;
    table.definitions.push_back(d);
  }
  return table;
}

struct Scene {
  Scene()
      : settings(nullptr, dir.Path(), dir.Path()),
        resources(&settings, dir.Path()),
        system(settings),
        camera(settings) {
    settings.SetInt(SettingId::PARTICLEDETAIL, 2);
    settings.SetInt(SettingId::ALPHAFADE, 1);
    // Written to the temporary directory before Load is given the table that names these paths.
    test::WriteSolidPng(dir, "P/spark.png", 64, 0xFFFFC040u);
    test::WriteSolidPng(dir, "P/sparka.png", 64, 0xFF808080u);
    system.Load(device, &resources, MakeTable(), {});
    // A fixed seed makes the spawned particles the same on every run.
    base::SeedRandom(7);
    // Fills each emitter to its 2,000 maximum at the point the camera looks at.
    for (int e = 0; e < kEmitters; ++e)
      for (int i = 0; i < kPerEmitter; ++i) system.Spawn(e, {0, 0, 60});
    camera.eye = {0, 30, -40};
    camera.target = {0, 0, 60};
    camera.Update();
  }
  // Declaration order is construction order: dir must exist before settings and resources read its
  // path, and settings before the system and camera take it.
  test::TempDir dir;
  CSettings settings;
  render::NullDevice device;
  CRefManager resources;
  CParticleSystem system;
  CCamera camera;
};

void BM_UpdateAndDraw(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.system.Update(1.0f / 60.0f);
    scene.system.Draw(scene.device, scene.camera.View(), &scene.camera);
    // Clearing the recorded calls keeps the device's list from growing across iterations.
    scene.device.ClearRecords();
  }
  if (scene.system.LiveParticles() != kEmitters * kPerEmitter) state.SkipWithError("particles died");
  state.counters["particles"] = static_cast<double>(scene.system.LiveParticles());
}
BENCHMARK(BM_UpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_Update(benchmark::State& state) {
  Scene scene;
  // Update alone, without drawing, to split the cost of BM_UpdateAndDraw.
  for (auto _ : state) scene.system.Update(1.0f / 60.0f);
  state.counters["particles"] = static_cast<double>(scene.system.LiveParticles());
}
BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.system.Draw(scene.device, scene.camera.View(), &scene.camera);
    scene.device.ClearRecords();
  }
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMicrosecond);

// Spawning into full emitters while they drain and refill: one spawn request
// per particle slot per frame.
void BM_SpawnChurn(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    for (int e = 0; e < kEmitters; ++e)
      for (int i = 0; i < 200; ++i) scene.system.Spawn(e, {0, 0, 60});
    scene.system.Update(1.0f / 60.0f);
  }
}
BENCHMARK(BM_SpawnChurn)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
