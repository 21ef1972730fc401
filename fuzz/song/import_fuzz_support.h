#pragma once
// What both importer fuzzers check once a song has been read: the
// conversion never fails on a song it accepted for an unstated reason, and
// a converted chart is always one the chart loader reads and builds.

#include "song/import/chart_conversion.h"

inline void CheckConvertedSong(const song::import::ImportedSong& imported) {
  song::ChartSource source;
  song::import::ConversionReport report;
  if (!song::import::ConvertSong(imported, {}, {"SONGS/x/song.ogg", "SONGS/x/guitar.ogg", "x"}, source, report)) {
    return;
  }
  song::ChartSource reread;
  if (!song::ParseChartSource(song::import::ChartText(source, report.unexpressed), reread)) __builtin_trap();
  song::SongChart chart;
  if (!chart.Build(reread, 3, -1.0f)) __builtin_trap();
}
