#pragma once
// An ImportedSong becomes a .sng chart. The chart loader's thresholds
// (duplicates 10 ticks, chords 30, hammer-ons 140, sustains 162) are tick
// counts made for 480 ticks per beat, so every chart is written at that
// resolution: ticks are rescaled, notes that land on one tick are merged,
// short note lengths become plain notes and sustains end before the next
// note. Hammer-ons follow the game's own rule; where the source marks a note
// otherwise (forced hammer-on or strum, tap) the difference is reported.

#include "song/import/imported_song.h"
#include "song/import/song_ini.h"
#include "song/song_chart.h"

#include <array>
#include <string>
#include <vector>

namespace song::import {

inline constexpr int kChartResolution = 480;

struct ConversionReport {
  std::array<int, kImportDifficulties> notes{};   // notes written per difficulty
  std::array<int, kImportDifficulties> merged{};  // notes merged into another on the same lane and tick
  std::array<int, kImportDifficulties> phrases{}; // Star Power phrases written
  std::array<int, kImportDifficulties> hopos{};   // notes the game plays as hammer-ons
  // Notes whose hammer-on state in the game differs from the source's.
  std::array<int, kImportDifficulties> forcedHopoAsStrum{};
  std::array<int, kImportDifficulties> forcedStrumAsHopo{};
  std::array<int, kImportDifficulties> tapAsStrum{};
  std::array<int, kImportDifficulties> ruleDiffers{};
  // What the chart cannot express, one line each (also written into the
  // chart as comments), and what the readers skipped.
  std::vector<std::string> unexpressed;
  std::vector<std::string> skipped;
};

struct ChartNames {
  std::string backingFile, guitarFile; // as written into BASE and GUITAR
  std::string fallbackTitle;           // when neither song.ini nor the chart names the song
};

// Fills `out` (a chart that SongChart::Build accepts). Fails when the song
// has no guitar notes or its ticks cannot be represented.
ReadResult ConvertSong(const ImportedSong& song, const SongIni& ini, const ChartNames& names, ChartSource& out,
                       ConversionReport& report);

// The chart text of `source`, with `comments` as '#' lines at the top.
std::string ChartText(const ChartSource& source, const std::vector<std::string>& comments);

// Text made safe for a value of the chart and set-list documents (no ':'
// or '#', no control bytes, never empty).
std::string DocumentValue(std::string_view text, std::string_view fallback);

} // namespace song::import
