#pragma once
// Importing community song folders into the game's data directory: each
// folder becomes DATA/SONGS/<library>/<song>/<song>.sng with its audio, and
// the songs are added to "SONGS/setlist.dat" in a tier of their own. A song
// is written into a staging folder and moved into place only when complete;
// one song that fails is reported and the others go on.

#include "song/import/chart_conversion.h"

#include <string>
#include <vector>

namespace song::import {

enum class AudioMode {
  Copy,      // the stems are copied next to the chart
  Reference, // the chart names the source files by absolute path
};

struct ImportOptions {
  AudioMode audio = AudioMode::Copy;
  std::string tierName; // empty: library.ini's name, else the source folder's name
};

struct SongImport {
  std::string sourceFolder;
  bool ok = false;
  std::string error;
  std::string chartFile; // "notes.mid" or "notes.chart" as found
  std::string title, artist;
  std::string chartPath; // relative to the data directory
  ConversionReport report;
  std::vector<std::string> audioNotes; // stems skipped, mixed or made
};

struct LibraryImport {
  std::string tierName;
  std::vector<SongImport> songs;
  bool setListWritten = false;
  std::string setListError;
  int Imported() const;
};

// The song folders under `root`: `root` itself when it holds a chart, else
// its sub-folders (two levels deep) that hold one, sorted by path.
std::vector<std::string> FindSongFolders(const std::string& root);

// Imports one folder as DATA/SONGS/<librarySlug>/<songSlug>.
SongImport ImportSongFolder(const std::string& folder, const std::string& dataDirectory, const std::string& librarySlug,
                            const std::string& songSlug, const ImportOptions& options);

// Imports every song folder under `root` and adds the songs to the set list.
LibraryImport ImportSongLibrary(const std::string& root, const std::string& dataDirectory,
                                const ImportOptions& options);

// A name made of lower-case letters, digits, '_' and '-'.
std::string Slug(std::string_view name);

struct SetListSong {
  std::string name;
  std::string chartPath;
};
// `setList` with the tier `tierName` holding exactly `songs`: an existing
// tier of that name is reused (its songs replaced), else a new tier is added
// after the others. Other lines are kept as they are.
std::string WithTier(std::string_view setList, const std::string& tierName, const std::vector<SetListSong>& songs);

} // namespace song::import
