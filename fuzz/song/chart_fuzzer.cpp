// The chart loader on arbitrary text: parsing, checks, every derived datum,
// the lookups judging uses and the XML text.

#include "song/chart_xml.h"
#include "song/song_chart.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte's low two bits pick the difficulty, and bit 2 chooses an audio length of 30 or
  // -1. Only the bytes after it are chart text.
  const int difficulty = data[0] % 4;
  const bool withAudioLength = (data[0] & 4) != 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  song::ChartSource source;
  if (!song::ParseChartSource(text, source)) return 0;
  song::SongChart chart;
  if (!chart.Build(source, difficulty, withAudioLength ? 30.0f : -1.0f)) return 0;
  for (int lane = 0; lane < song::kLaneCount; ++lane) {
    // Uses the chart's own difficulty, which may differ from the one requested from Build.
    auto notes = chart.Notes(chart.Difficulty(), lane);
    for (float t : {-5.0f, 0.0f, 1.0f, 10.0f, 1e6f}) {
      std::size_t first = chart.FirstNoteFrom(lane, t);
      // A time after the last note may yield notes.size(), but never more; e.g. t = 1e6 on a lane
      // with 4 notes may give 4.
      if (first > notes.size()) __builtin_trap();
    }
  }
  chart.SetSongTimeForTest(1.0f);
  (void)chart.CurrentBpm();
  (void)chart.CurrentSpeed();
  (void)chart.FirstBeatLineFrom();
  (void)song::ChartXmlText(chart, chart.Difficulty());
  return 0;
}
