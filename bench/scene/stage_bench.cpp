// The venue's per-frame CPU cost on the recording device: Update (animation
// steps and the camera path) and a frame of reflections and drawing. Reads
// the default content's "STAGE/stage.tsn" from the game folder the build
// fills (or STRUMVALE_BENCH_DATA).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "render/null/null_device.h"
#include "render/ref_manager.h"
#include "scene/stage.h"
#include "settings/settings.h"

namespace {

std::string DataFolder() {
  const char* folder = std::getenv("STRUMVALE_BENCH_DATA");
  std::string path = folder ? folder : STRUMVALE_GAME_DIR;
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

struct Venue {
  Venue()
      : settings(nullptr, DataFolder(), DataFolder()), resources(&settings, DataFolder()), stage(settings, resources) {
    stage.Load(device, "STAGE/stage.tsn");
  }
  render::NullDevice device;
  CSettings settings;
  CRefManager resources;
  CStage stage;
};

void BM_StageUpdate(benchmark::State& state) {
  Venue venue;
  if (!venue.stage.HasContent()) state.SkipWithError("no STAGE/stage.tsn in the data folder");
  for (auto _ : state) venue.stage.Update(1.0f / 60.0f);
}
BENCHMARK(BM_StageUpdate);

void BM_StageFrame(benchmark::State& state) {
  Venue venue;
  if (!venue.stage.HasContent()) state.SkipWithError("no STAGE/stage.tsn in the data folder");
  for (auto _ : state) {
    venue.stage.PrepareReflections(venue.device);
    venue.stage.Draw(venue.device);
    venue.device.ClearRecords();
  }
}
BENCHMARK(BM_StageFrame);

} // namespace

BENCHMARK_MAIN();
