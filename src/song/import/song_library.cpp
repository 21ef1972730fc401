/*
 * Imports community song folders into the game's data directory. ImportSongFolder reads the chart,
 * song.ini and stems, then builds everything in a hidden ".slug.partial" staging folder, which is
 * renamed over the final folder only after all writes succeed. ImportSongLibrary finds the song
 * folders, gives each a unique slug, and imports it. It then rewrites setlist.dat through a
 * temporary file so that one tier lists the songs imported. Running it again with the same tier
 * name replaces that tier's songs instead of adding a second tier.
 */
#include "song/import/song_library.h"

#include "base/file_io.h"
#include "base/text.h"
#include "settings/data_file.h"
#include "song/import/song_audio.h"
#include "song/import/song_ini.h"
#include "song/import/song_readers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace song::import {
namespace {

namespace fs = std::filesystem;

// Size caps passed to ReadFileBytes: 64 MiB for charts and 1 MiB for INI files.
constexpr std::size_t kMaxChartBytes = 64u << 20;
constexpr std::size_t kMaxIniBytes = 1u << 20;
// The order matters: notes.mid wins when a folder holds both.
constexpr const char* kChartNames[] = {"notes.mid", "notes.chart"};

// The file in `folder` whose name matches `name` regardless of case.
std::string FindFile(const std::string& folder, std::string_view name) {
  // With an error_code, an unreadable folder yields no match instead of throwing.
  std::error_code ec;
  std::vector<std::string> matches;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && base::EqualsNoCase(entry.path().filename().string(), name)) {
      matches.push_back(entry.path().filename().string());
    }
  }
  if (matches.empty()) return {};
  // Where several names match regardless of case (possible on a case-sensitive file system), the
  // first in byte order is used, so the choice never changes between runs.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose is checked too, because buffered bytes can fail to write only at close.
  return std::fclose(file) == 0 && written;
}

// Reads the chart file of `folder` into `song`.
ReadResult ReadSongChart(const std::string& folder, SongImport& result, ImportedSong& song) {
  for (const char* name : kChartNames) {
    const std::string found = FindFile(folder, name);
    if (found.empty()) continue;
    result.chartFile = found;
    std::vector<std::uint8_t> bytes;
    if (!base::ReadFileBytes(folder + "/" + found, bytes, kMaxChartBytes)) {
      return ReadResult::Failure(found + " cannot be read");
    }
    ReadResult read =
        std::string_view(name) == "notes.mid"
            ? ReadMidiSong(bytes, song)
            : ReadChartSong(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), song);
    // Example result: "notes.mid: " followed by the reader's own message.
    if (!read) read.error = found + ": " + read.error;
    return read;
  }
  return ReadResult::Failure("no chart: the folder has neither notes.mid nor notes.chart");
}

// Puts the stems in place in `staging` (or names the sources) and returns
// the names the chart gives for its two streams.
bool PlaceAudio(const StemPlan& plan, const fs::path& staging, const std::string& chartFolder,
                const ImportOptions& options, SongImport& result, ChartNames& names) {
  std::error_code ec;
  // In Reference mode this returns the source's absolute path and copies nothing. Otherwise it
  // copies the stem into staging under its lower-cased name and returns the path the chart will
  // use. A failed copy returns an empty string, which is caught at 648.
  auto place = [&](const Stem& stem) -> std::string {
    if (options.audio == AudioMode::Reference) return fs::absolute(stem.path, ec).lexically_normal().string();
    const std::string fileName = base::ToLower(stem.name);
    if (!fs::copy_file(stem.path, staging / fileName, fs::copy_options::overwrite_existing, ec)) return {};
    return chartFolder + "/" + fileName;
  };
  if (plan.backing.size() == 1) {
    names.backingFile = place(*plan.backing.front());
  } else {
    std::string error;
    std::string stems;
    // Builds a list such as "drums.ogg, song.ogg" for the report.
    for (const Stem* stem : plan.backing) stems += (stems.empty() ? "" : ", ") + stem->name;
    if (!MixStems(plan.backing, (staging / "backing.wav").string(), error)) {
      result.error = "mixing the backing failed: " + error;
      return false;
    }
    result.audioNotes.push_back("backing mixed from " + stems);
    names.backingFile = chartFolder + "/backing.wav";
  }
  if (plan.guitar) {
    names.guitarFile = place(*plan.guitar);
  } else {
    if (!WriteSilence((staging / "silence.wav").string())) {
      result.error = "cannot write the silent guitar stream";
      return false;
    }
    result.audioNotes.push_back("no guitar stem: the lead stream is silent");
    names.guitarFile = chartFolder + "/silence.wav";
  }
  if (names.backingFile.empty() || names.guitarFile.empty()) {
    result.error = "copying the audio failed";
    return false;
  }
  return true;
}

std::vector<std::string> ChartComments(const SongImport& result, const SongIni& ini) {
  std::vector<std::string> comments;
  // The first comment line of the chart, followed by the charter, what could not be expressed, and
  // what was skipped.
  comments.push_back(result.title + " by " + result.artist + ": imported by strumvale-tool import-songs from " +
                     result.chartFile);
  if (!ini.charter.empty()) comments.push_back("charted by " + ini.charter);
  for (const std::string& line : result.report.unexpressed) comments.push_back("not expressed: " + line);
  for (const std::string& line : result.report.skipped) comments.push_back(line);
  return comments;
}

} // namespace

int LibraryImport::Imported() const {
  return static_cast<int>(std::count_if(songs.begin(), songs.end(), [](const SongImport& s) { return s.ok; }));
}

// Each run of other characters becomes one '_', and leading and trailing '_' are dropped. For
// example, "My Song (Live)!" becomes "my_song_live". Text that leaves nothing becomes "song".
std::string Slug(std::string_view name) {
  std::string slug;
  for (char c : base::ToLower(name)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (keep) {
      slug += c;
    } else if (!slug.empty() && slug.back() != '_') {
      slug += '_';
    }
  }
  while (!slug.empty() && slug.back() == '_') slug.pop_back();
  return slug.empty() ? "song" : slug;
}

std::vector<std::string> FindSongFolders(const std::string& root) {
  auto holdsChart = [](const std::string& folder) {
    for (const char* name : kChartNames) {
      if (!FindFile(folder, name).empty()) return true;
    }
    return false;
  };
  std::vector<std::string> folders;
  // A root that holds a chart is itself the only song folder.
  if (holdsChart(root)) return {root};
  std::error_code ec;
  std::vector<std::string> level{root};
  // Searches two levels below the root. A folder with a chart is taken and not searched further,
  // and charts deeper than two levels are not found.
  for (int depth = 0; depth < 2; ++depth) {
    std::vector<std::string> next;
    for (const std::string& folder : level) {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_directory(ec)) continue;
        const std::string path = entry.path().string();
        (holdsChart(path) ? folders : next).push_back(path);
      }
    }
    level = std::move(next);
  }
  // The sorted order keeps the `_2`, `_3` slug numbering the same between runs.
  std::sort(folders.begin(), folders.end());
  return folders;
}

SongImport ImportSongFolder(const std::string& folder, const std::string& dataDirectory, const std::string& librarySlug,
                            const std::string& songSlug, const ImportOptions& options) {
  SongImport result;
  result.sourceFolder = folder;
  ImportedSong song;
  if (ReadResult read = ReadSongChart(folder, result, song); !read) {
    result.error = read.error;
    return result;
  }
  SongIni ini;
  if (const std::string iniName = FindFile(folder, "song.ini"); !iniName.empty()) {
    std::vector<std::uint8_t> bytes;
    if (base::ReadFileBytes(folder + "/" + iniName, bytes, kMaxIniBytes)) {
      ini = ParseSongIni(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
  }
  StemPlan plan = PlanStems(folder);
  if (!plan.ok) {
    result.error = plan.error;
    return result;
  }
  result.audioNotes = plan.skipped;

  const std::string chartFolder = "SONGS/" + librarySlug + "/" + songSlug;
  const fs::path finalFolder = fs::path(dataDirectory) / chartFolder;
  // Staging sits beside the final folder, so the last step is a rename. Any staging folder left
  // over from an earlier run is removed first.
  const fs::path staging = fs::path(dataDirectory) / "SONGS" / librarySlug / ("." + songSlug + ".partial");
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (!fs::create_directories(staging, ec)) {
    result.error = "cannot create " + staging.string();
    return result;
  }
  // Removing staging on failure leaves any earlier import of this song untouched.
  auto fail = [&](std::string why) {
    fs::remove_all(staging, ec);
    result.error = std::move(why);
    return result;
  };

  ChartNames names;
  names.fallbackTitle = fs::path(folder).filename().string();
  if (!PlaceAudio(plan, staging, chartFolder, options, result, names)) return fail(result.error);
  ChartSource source;
  if (ReadResult converted = ConvertSong(song, ini, names, source, result.report); !converted) {
    return fail(result.chartFile + ": " + converted.error);
  }
  result.title = source.title;
  result.artist = source.artist;
  const std::string chartName = songSlug + ".sng";
  if (!WriteText(staging / chartName, ChartText(source, ChartComments(result, ini)))) {
    return fail("cannot write " + (staging / chartName).string());
  }
  // The old song folder is deleted just before the rename. If the rename then fails, the old
  // folder is already gone and staging is removed too.
  fs::remove_all(finalFolder, ec);
  fs::rename(staging, finalFolder, ec);
  if (ec) return fail("cannot move the song into " + finalFolder.string() + ": " + ec.message());
  result.chartPath = chartFolder + "/" + chartName;
  result.ok = true;
  return result;
}

// Looks for a TIER section whose second value is the tier name and takes its first value as the
// index. When that tier exists, its "<SONG>:n:" lines are dropped and the new songs are appended.
// Otherwise the new tier's index is the count of TIER sections: three tiers give index 3.
std::string WithTier(std::string_view setList, const std::string& tierName, const std::vector<SetListSong>& songs) {
  const CDataFile document = CDataFile::FromText(setList);
  const std::string name = DocumentValue(tierName, "Imported songs");
  int tier = -1;
  for (const DataNode& node : document.Sections()) {
    if (node.name != "TIER" || node.values.size() < 2) continue;
    // If several tiers share the name, the last one wins.
    if (node.values[1] == name) tier = EntryInt(&node, 0, -1);
  }
  const bool reuse = tier >= 0;
  if (!reuse) tier = document.CountSections("TIER");
  // Keep every line but the songs of the tier being replaced.
  std::string out;
  const std::string songPrefix = "<SONG>:" + std::to_string(tier) + ":";
  while (!setList.empty()) {
    const std::size_t newline = setList.find('\n');
    const std::string_view line = setList.substr(0, newline);
    setList = newline == std::string_view::npos ? std::string_view{} : setList.substr(newline + 1);
    if (reuse && line.substr(0, songPrefix.size()) == songPrefix) continue;
    out += line;
    // Every kept line ends in '\n', including a final line that had none.
    out += '\n';
  }
  if (!reuse) out += "<TIER>:" + std::to_string(tier) + ":" + name + "\n";
  for (const SetListSong& song : songs) {
    out += songPrefix + DocumentValue(song.name, "?") + ":" + song.chartPath + "\n";
  }
  return out;
}

LibraryImport ImportSongLibrary(const std::string& root, const std::string& dataDirectory,
                                const ImportOptions& options) {
  LibraryImport library;
  std::error_code ec;
  const fs::path rootPath = fs::absolute(root, ec).lexically_normal();
  std::string rootName = rootPath.filename().string();
  // A root written with a trailing slash has an empty file name, so the parent's name is used.
  if (rootName.empty()) rootName = rootPath.parent_path().filename().string();
  library.tierName = options.tierName;
  if (library.tierName.empty()) {
    if (const std::string iniName = FindFile(root, "library.ini"); !iniName.empty()) {
      std::vector<std::uint8_t> bytes;
      if (base::ReadFileBytes(root + "/" + iniName, bytes, kMaxIniBytes)) {
        // library.ini is an INI file like song.ini, with a [library] section.
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The first "[library]" in any case is renamed "[song]", so ParseSongIni reads its name
        // key as the tier name.
        const std::size_t section = base::ToLower(text).find("[library]");
        if (section != std::string::npos) {
          text.replace(section, 9, "[song]");
          library.tierName = ParseSongIni(text).name;
        }
      }
    }
  }
  if (library.tierName.empty()) library.tierName = rootName;
  const std::string librarySlug = Slug(rootName);

  std::vector<std::string> used;
  std::vector<SetListSong> entries;
  for (const std::string& folder : FindSongFolders(root)) {
    std::string slug = Slug(fs::path(folder).filename().string());
    // Repeated names are numbered: two folders both called "Song" become "song" and "song_2".
    for (int n = 2; std::find(used.begin(), used.end(), slug) != used.end(); ++n) {
      slug = Slug(fs::path(folder).filename().string()) + "_" + std::to_string(n);
    }
    used.push_back(slug);
    SongImport song = ImportSongFolder(folder, dataDirectory, librarySlug, slug, options);
    if (song.ok) entries.push_back({song.title, song.chartPath});
    library.songs.push_back(std::move(song));
  }
  // If no song imported, setlist.dat is left as it is.
  if (entries.empty()) return library;

  const fs::path setListPath = fs::path(dataDirectory) / "SONGS" / "setlist.dat";
  std::vector<std::uint8_t> bytes;
  // The result is ignored; a missing file leaves `bytes` empty, so the new tier gets index 0.
  base::ReadFileBytes(setListPath.string(), bytes); // a missing set list starts empty
  const std::string text =
      WithTier(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), library.tierName, entries);
  // Writing to a temporary file and then renaming it replaces setlist.dat in one step. On failure
  // the temporary file is removed.
  const fs::path temporary = setListPath.string() + ".tmp";
  if (!WriteText(temporary, text)) {
    library.setListError = "cannot write " + temporary.string();
    return library;
  }
  fs::rename(temporary, setListPath, ec);
  if (ec) {
    library.setListError = "cannot replace " + setListPath.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return library;
  }
  library.setListWritten = true;
  return library;
}

} // namespace song::import
