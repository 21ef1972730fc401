// strumvale-tool import-songs SRC_DIR DEST_DIR [--tier NAME] [--reference-audio]
// Imports community song folders (notes.mid or notes.chart with song.ini and
// Ogg stems) into the data directory DEST_DIR and adds them to its set list
// in a tier of their own. Prints what was imported, skipped and not
// expressed; exits 1 when a song was refused (the others are imported).

#include "command.h"

#include "song/import/song_library.h"

#include <chrono>
#include <cstdio>

namespace {

// Indexed by difficulty. PrintSong reads it for d below kImportDifficulties, so that count must
// stay at most four.
constexpr const char* kDifficultyNames[] = {"Easy", "Medium", "Hard", "Expert"};

// A refused song gets a single line with its error. An imported song gets a source-to-chart line,
// one line per difficulty with notes, then its unexpressed, skipped and audio lines.
void PrintSong(const song::import::SongImport& song) {
  if (!song.ok) {
    std::printf("REFUSED %s: %s\n", song.sourceFolder.c_str(), song.error.c_str());
    return;
  }
  const song::import::ConversionReport& r = song.report;
  std::printf("imported %s -> %s (\"%s\" by %s, from %s)\n", song.sourceFolder.c_str(), song.chartPath.c_str(),
              song.title.c_str(), song.artist.c_str(), song.chartFile.c_str());
  for (int d = 0; d < song::import::kImportDifficulties; ++d) {
    // Difficulties with no notes are left out of the listing.
    if (r.notes[d] == 0) continue;
    std::printf("  %-6s %5d notes, %3d hammer-ons, %2d Star Power phrases", kDifficultyNames[d], r.notes[d], r.hopos[d],
                r.phrases[d]);
    if (r.merged[d] > 0) std::printf(", %d doubled notes merged", r.merged[d]);
    std::printf("\n");
  }
  for (const std::string& line : r.unexpressed) std::printf("  not expressed: %s\n", line.c_str());
  for (const std::string& line : r.skipped) std::printf("  %s\n", line.c_str());
  for (const std::string& line : song.audioNotes) std::printf("  audio: %s\n", line.c_str());
}

int RunImportSongs(const tool::Args& args) {
  // The two folders must come first and must not look like options, so "import-songs --tier X SRC
  // DEST" is refused with code 2.
  if (args.size() < 2 || args[0].rfind("--", 0) == 0 || args[1].rfind("--", 0) == 0) {
    std::fprintf(stderr, "usage: strumvale-tool import-songs SRC_DIR DEST_DIR [--tier NAME] [--reference-audio]\n");
    return 2;
  }
  song::import::ImportOptions options;
  // Without --tier the empty default is passed on. The summary prints library.tierName as
  // returned, not this option.
  options.tierName = tool::OptionValue(args, "--tier");
  if (tool::HasFlag(args, "--reference-audio")) options.audio = song::import::AudioMode::Reference;
  // steady_clock keeps wall-clock adjustments from skewing the timing, which covers the whole
  // library import.
  const auto start = std::chrono::steady_clock::now();
  const song::import::LibraryImport library = song::import::ImportSongLibrary(args[0], args[1], options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Every song is printed before the failure checks, so its details appear even when the exit code
  // is 1.
  for (const song::import::SongImport& song : library.songs) PrintSong(song);
  if (library.songs.empty()) {
    std::fprintf(stderr, "strumvale-tool import-songs: no song folder (notes.mid or notes.chart) under %s\n",
                 args[0].c_str());
    return 1;
  }
  // A set-list error gives exit code 1 even though the songs themselves were printed as imported.
  if (!library.setListError.empty()) {
    std::fprintf(stderr, "strumvale-tool import-songs: %s\n", library.setListError.c_str());
    return 1;
  }
  const int imported = library.Imported();
  std::printf("%d of %zu songs imported into tier \"%s\" in %.2f s\n", imported, library.songs.size(),
              library.tierName.c_str(), seconds);
  // Exit code 1 when at least one song was refused.
  return imported == static_cast<int>(library.songs.size()) ? 0 : 1;
}

tool::CommandRegistrar registrar({"import-songs",
                                  "import-songs SRC_DIR DEST_DIR [--tier NAME] [--reference-audio]"
                                  "   import song folders (notes.mid / notes.chart) into a data directory",
                                  RunImportSongs});

} // namespace
