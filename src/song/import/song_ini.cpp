/*
 * Parses song.ini text one line at a time. A leading UTF-8 byte-order mark is dropped, each
 * section header switches reading on or off, and every key = value line inside a [song] section
 * goes into `fields` and, for known keys, into a named member. A key repeated later overwrites the
 * earlier value.
 */
#include "song/import/song_ini.h"

#include "base/text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace song::import {
namespace {

// Removing '\r' makes CRLF files read the same as LF files.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Delays are whole milliseconds, but some files write "-12.5" or "100 ms".
int Milliseconds(const std::string& text) {
  char* end = nullptr;
  // strtod stops at the first character that is not part of a number. "100 ms" gives 100, and
  // "-12.5" gives -12.5, which lround rounds away from zero to -13. Text with no leading number
  // returns 0.
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(value)) return 0;
  constexpr double kLimit = 600000.0; // ten minutes
  // Clamping before the conversion keeps a huge value from overflowing int.
  return static_cast<int>(std::lround(std::fmax(-kLimit, std::fmin(kLimit, value))));
}

} // namespace

SongIni ParseSongIni(std::string_view text) {
  SongIni ini;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool inSong = false;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = Trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // Takes the text up to the first ']', or the rest of the line if there is none. "[ Song ]"
      // counts too, and `found` stays true after later sections.
      inSong = base::EqualsNoCase(Trim(line.substr(1, line.find(']') - 1)), "song");
      ini.found = ini.found || inSong;
      continue;
    }
    if (!inSong) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = base::ToLower(Trim(line.substr(0, equals)));
    const std::string value(Trim(line.substr(equals + 1)));
    if (key.empty()) continue;
    ini.fields[key] = value;
    if (key == "name")
      ini.name = value;
    else if (key == "artist")
      ini.artist = value;
    else if (key == "album")
      ini.album = value;
    else if (key == "genre")
      ini.genre = value;
    else if (key == "year")
      ini.year = value;
    else if (key == "charter" || (key == "frets" && ini.charter.empty()))
      ini.charter = value;
    else if (key == "delay")
      ini.delayMs = Milliseconds(value);
  }
  return ini;
}

} // namespace song::import
