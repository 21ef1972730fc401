// The model exporter on large meshes: a 1,000,000-triangle grid gathered,
// consolidated and laid out as a .tmd file in memory, with the default
// options (sorted merges) and with "Preserve Vertex Ordering" + "Merge
// Vertices" (the hashed in-order merge).

#include "exporters/MDLExporter/export_tmd.h"
#include "exporters/hosts/memory/memory_scene.h"
#include "formats/tmd.h"

#include <benchmark/benchmark.h>

namespace {

using namespace exporters;

void ExportGrid(benchmark::State& state, bool preserveOrder) {
  const int cellsX = 1000;
  const int cellsY = static_cast<int>(state.range(0)) / (2 * cellsX);
  memory::MemoryScene scene;
  memory::MemoryNode& node = scene.AddNode("Grid");
  node.object = memory::MemoryObject::MakeMesh(memory::MakeGrid(cellsX, cellsY, 0.1f));
  ExportOptions options = ExportOptions::Defaults(ExporterKind::TMD);
  options.preserveVertexOrder = preserveOrder;
  SilentUI ui;
  ExportContext context;
  context.scene = &scene;
  context.ui = &ui;
  context.options = &options;
  for (auto _ : state) {
    ExportProgress progress(ui);
    ErrorReport errors;
    formats::TmdFile file;
    BuildTmdFile(context, file, errors, progress);
    std::vector<std::uint8_t> bytes = formats::WriteTmd(file);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ExportSorted(benchmark::State& state) { ExportGrid(state, false); }
void BM_ExportPreserveOrderMerged(benchmark::State& state) { ExportGrid(state, true); }

BENCHMARK(BM_ExportSorted)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPreserveOrderMerged)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
