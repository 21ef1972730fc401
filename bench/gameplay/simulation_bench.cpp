// Simulating a five-minute song with autoplay at 1,000 frames per second
// through the play screen (judging, scoring, the highway walk, the joystick).

#include "gameplay/simulation.h"
#include "support/chart_text.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SimulateFiveMinutes(benchmark::State& state) {
  test::TempDir dir;
  // About 2.4 s per 9.5 notes: 1,200 notes run for five minutes.
  test::ChartBuilder chart = test::DenseChart(1200);
  gameplay::SimulationOptions options;
  options.chartPath = dir.Write("song.sng", chart.Text());
  options.autoplay = true;
  options.fps = 1000;
  double songSeconds = 0.0;
  for (auto _ : state) {
    gameplay::SimulationResult result = gameplay::RunSimulation(options);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    songSeconds = result.frames / 1000.0;
  }
  state.counters["songSeconds"] = songSeconds;
  state.counters["realTimeFactor"] =
      benchmark::Counter(songSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulateFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
