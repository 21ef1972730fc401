// The venue's per-frame cost. On the recording device: Update (animation
// steps and the camera path) and a frame of reflections and drawing, the
// CPU side alone. On the OpenGL device (Mesa's software renderer in CI): a
// whole frame at 1024 x 768 - update, the video screen and texture
// animations, mirrors and cube maps, drawing, present - beside an empty
// frame (clear and present only). Reads the default content's
// "STAGE/stage.tsn" from the game folder the build fills (or
// STRUMVALE_BENCH_DATA).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gl_context.h"
#include "render/gl/gl_device.h"
#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "render/video_texture.h"
#include "scene/scene_geometry.h"
#include "scene/stage.h"
#include "settings/settings.h"

namespace {

constexpr std::uint32_t kWidth = 1024, kHeight = 768;
constexpr float kFrame = 1.0f / 60.0f;

std::string DataFolder() {
  const char* folder = std::getenv("STRUMVALE_BENCH_DATA");
  std::string path = folder ? folder : STRUMVALE_GAME_DIR;
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

struct Venue {
  explicit Venue(render::Device& device)
      : settings(nullptr, DataFolder(), DataFolder()), resources(&settings, DataFolder()), stage(settings, resources) {
    settings.SetInt(SettingId::SCREENWIDTH, static_cast<int>(kWidth));
    settings.SetInt(SettingId::SCREENHEIGHT, static_cast<int>(kHeight));
    render::InstallVideoTextures(resources);
    stage.Load(device, "STAGE/stage.tsn");
  }
  // One game frame of the venue: time moves on, then it is drawn.
  void Frame(render::Device& device) {
    resources.Update(kFrame);
    stage.Update(kFrame);
    stage.PrepareReflections(device);
    stage.Draw(device);
  }
  CSettings settings;
  CRefManager resources;
  CStage stage;
};

void BM_StageUpdate(benchmark::State& state) {
  render::NullDevice device;
  Venue venue(device);
  if (!venue.stage.HasContent()) state.SkipWithError("no STAGE/stage.tsn in the data folder");
  for (auto _ : state) venue.stage.Update(kFrame);
}
BENCHMARK(BM_StageUpdate);

void BM_StageFrame(benchmark::State& state) {
  render::NullDevice device;
  Venue venue(device);
  if (!venue.stage.HasContent()) state.SkipWithError("no STAGE/stage.tsn in the data folder");
  for (auto _ : state) {
    venue.stage.PrepareReflections(device);
    venue.stage.Draw(device);
    device.ClearRecords();
  }
}
BENCHMARK(BM_StageFrame);

platform::GlContext* Context() {
  static std::string error;
  // Kept for the process: tearing Mesa down upsets the leak checker.
  static platform::GlContext* context = platform::GlContext::Create(int(kWidth), int(kHeight), &error).release();
  return context;
}

void GlFrame(benchmark::State& state, bool withStage) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!Context()) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  std::string error;
  render::GlDeviceOptions options;
  options.width = kWidth;
  options.height = kHeight;
  auto device = render::CreateGlDevice(options, &error);
  if (!device) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::unique_ptr<Venue> venue;
  if (withStage) {
    venue = std::make_unique<Venue>(*device);
    if (!venue->stage.HasContent()) {
      state.SkipWithError("no STAGE/stage.tsn in the data folder");
      return;
    }
  }
  render::PixelImage pixels;
  auto one = [&] {
    device->BeginScene();
    device->Clear(render::clear::kTarget | render::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
    if (venue) venue->Frame(*device);
    device->EndScene();
    device->Present();
    // The read-back makes the renderer finish the frame.
    device->ReadBackBuffer(pixels);
  };
  for (int i = 0; i < 3; ++i) one(); // warm-up: programs, rings, first video frames
  for (auto _ : state) one();
  if (venue && venue->stage.Scene())
    state.counters["triangles"] = static_cast<double>(venue->stage.Scene()->TriangleCount());
}

void BM_EmptyFrameGl(benchmark::State& state) { GlFrame(state, false); }
void BM_StageFrameGl(benchmark::State& state) { GlFrame(state, true); }
BENCHMARK(BM_EmptyFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
