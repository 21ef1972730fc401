// Loading a 10,000-note chart (2,500 notes in each of the four
// difficulties): parsing, tick conversion, beat lines, phrases, hammer-ons.

#include "song/song_chart.h"
#include "support/chart_text.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

namespace {

std::string TenThousandNoteChart() {
  test::ChartBuilder chart = test::DenseChart(2500);
  // The expert notes are copied before the loop, so appending to chart.notes does not change what
  // is repeated. The 2,500 notes are added again for difficulties 0, 1 and 2, making 10,000.
  const auto expert = chart.notes;
  for (int d = 0; d < 3; ++d) {
    for (test::ChartNoteSpec note : expert) {
      note.difficulty = d;
      chart.notes.push_back(note);
    }
  }
  // Ranges over a copy of the phrase list, so only the original phrases are repeated even if
  // Phrase adds to chart.phrases.
  for (const auto& phrase : std::vector<test::ChartPhraseSpec>(chart.phrases)) {
    for (int d = 0; d < 3; ++d) chart.Phrase(phrase.start, phrase.length, d);
  }
  return chart.Text();
}

void BM_LoadChart(benchmark::State& state) {
  test::TempDir dir;
  const std::string path = dir.Write("song.sng", TenThousandNoteChart());
  int notes = 0;
  for (auto _ : state) {
    song::SongChart chart;
    song::ChartLoadResult result = chart.Load(path, 3);
    if (!result) state.SkipWithError(result.error.c_str());
    // Sums the note counts of all four difficulties, 0 to 3.
    notes = chart.NoteCount(0) + chart.NoteCount(1) + chart.NoteCount(2) + chart.NoteCount(3);
    benchmark::DoNotOptimize(chart.BeatLines().data());
  }
  state.counters["notes"] = notes;
}
BENCHMARK(BM_LoadChart)->Unit(benchmark::kMillisecond);

void BM_BuildChartFromSource(benchmark::State& state) {
  song::ChartSource source;
  // Parsing happens once, outside the timed loop, so only Build is measured.
  song::ParseChartSource(TenThousandNoteChart(), source);
  for (auto _ : state) {
    song::SongChart chart;
    chart.Build(source, 3, 300.0f);
    benchmark::DoNotOptimize(chart.BeatLines().data());
  }
}
BENCHMARK(BM_BuildChartFromSource)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
