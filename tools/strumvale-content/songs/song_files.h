#pragma once
// A demo song as the files of the data set: its chart and its two stems,
// plus the set list over all songs. Everything here is pure computation;
// the content generator writes the results.

#include "score.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content::songs {

struct SongFiles {
  std::string chartPath; // relative to the data directory, e.g. "SONGS/comet/comet.sng"
  std::string backingPath;
  std::string guitarPath;
  std::string chart;
  std::vector<std::uint8_t> backing; // Ogg Vorbis, stereo
  std::vector<std::uint8_t> guitar;  // Ogg Vorbis, mono
};

// Without `withAudio` only the chart is made (the stems stay empty).
SongFiles BuildSongFiles(const SongScore& score, bool withAudio = true);

// "SONGS/setlist.dat": one tier per song, in the order given (easiest first).
std::string SetListText(const std::vector<SongScore>& songs);

// The first `bars` bars of a song with everything after them cut off (tests).
SongScore FirstBars(const SongScore& score, int bars);

// FNV-1a of a file name: the fixed Ogg stream serial of that file.
std::uint32_t StreamSerial(const std::string& path);

} // namespace content::songs
