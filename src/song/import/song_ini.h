#pragma once
// song.ini of a community song folder: an INI file whose [song] section
// (any case) holds "key = value" lines. The importer uses the name, artist
// and delay; the other usual fields are kept for the report.

#include <map>
#include <string>
#include <string_view>

namespace song::import {

struct SongIni {
  bool found = false; // a [song] section was read
  std::string name, artist, album, genre, year, charter;
  int delayMs = 0;                           // positive: the notes come later in the audio
  std::map<std::string, std::string> fields; // every key (lower case) as written
};

// Lines outside [song], comments (';' or '#') and lines without '=' are
// ignored; keys are matched without regard to case.
SongIni ParseSongIni(std::string_view text);

} // namespace song::import
