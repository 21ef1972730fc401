/*
 * Exports one difficulty of a loaded chart as an XML song document beside its backing audio.
 * ChartXmlPath picks the per-difficulty file name in the backing file's directory. ChartXmlText
 * writes fixed properties plus one Note element per note, lane by lane. ExportChartXml refuses a
 * difficulty with no notes and any target resolving to the chart file itself, then writes the
 * text.
 */
#include "song/chart_xml.h"

#include "base/path.h"
#include "formats/binary_io.h"
#include "platform/file_system.h"
#include "song/song_chart.h"

#include <filesystem>
#include <sstream>

namespace song {
namespace {

constexpr const char* kFileNames[kDifficultyCount] = {"songeasy.sng", "songmedium.sng", "songhard.sng",
                                                      "songexpert.sng"};

// Turns &, <, > and double quotes into entities so a title or artist can't end an element or
// attribute early; every other byte is copied as is.
std::string EscapeXml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string TargetDirectory(const SongChart& chart) {
  // Separators are normalized first so DirectoryPart finds the directory whichever slash style the
  // chart uses.
  return base::DirectoryPart(platform::NormalizeSeparators(chart.BackingFile()));
}

// Compares resolved canonical forms so different spellings of one file match; weakly_canonical
// also accepts a target that doesn't exist yet, and any filesystem error counts as different
// files.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  std::filesystem::path pa = std::filesystem::weakly_canonical(platform::ResolvePath(a), error);
  if (error) return false;
  std::filesystem::path pb = std::filesystem::weakly_canonical(platform::ResolvePath(b), error);
  if (error) return false;
  return pa == pb;
}

} // namespace

std::string ChartXmlPath(const SongChart& chart, int difficulty) {
  // An out-of-range difficulty gives an empty path.
  if (difficulty < 0 || difficulty >= kDifficultyCount) return {};
  return TargetDirectory(chart) + kFileNames[difficulty];
}

std::string ChartXmlText(SongChart& chart, int difficulty) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\"?>\n"
      << "<Song>\n"
      << "\t<Properties>\n"
      << "\t\t<Title>" << EscapeXml(chart.Title()) << "</Title>\n"
      << "\t\t<Artist>" << EscapeXml(chart.Artist()) << "</Artist>\n"
      << "\t\t<Album>No Album Set</Album>\n"
      << "\t\t<Year>0</Year>\n"
      << "\t\t<Version>0.1</Version>\n"
      << "\t\t<BeatOffset>0.0</BeatOffset>\n"
      << "\t\t<HammerOnTime>0.25</HammerOnTime>\n"
      << "\t\t<PullOffTime>0.25</PullOffTime>\n"
      << "\t\t<AllowableErrorTime>0.25</AllowableErrorTime>\n"
      << "\t\t<Length>" << chart.LengthSeconds() << "</Length>\n"
      << "\t\t<MusicFileName>" << base::FileNamePart(chart.GuitarFile()) << "</MusicFileName>\n"
      << "\t\t<MusicDirectoryHint>" << TargetDirectory(chart) << "</MusicDirectoryHint>\n"
      << "\t</Properties>\n"
      << "\t<Data>\n";
  for (int lane = 0; lane < kLaneCount; ++lane) {
    for (ChartNote& note : chart.Notes(difficulty, lane)) {
      // The time is recomputed from the tick through the chart's tempo map and written back into
      // the chart's own note.
      note.time = chart.TicksToSeconds(note.tick);
      // Notes that aren't sustains are written with duration 0.
      float duration = note.IsSustain() ? note.duration : 0.0f;
      out << "\t\t<Note time=\"" << note.time << "\" duration=\"" << duration << "\" track=\"" << lane << "\" />\n";
    }
  }
  out << "\t</Data>\n"
      << "</Song>\n";
  return out.str();
}

XmlExportResult ExportChartXml(SongChart& chart, int difficulty) {
  if (chart.BaseScore(difficulty) == 0) return XmlExportResult::NoNotes;
  std::string target = ChartXmlPath(chart, difficulty);
  // An empty chart path skips the check; otherwise the export never replaces the file being
  // played.
  if (!chart.Path().empty() && SameFile(target, chart.Path())) return XmlExportResult::SameAsChart;
  std::string text = ChartXmlText(chart, difficulty);
  bool ok = formats::WriteFileAtomic(platform::ResolvePath(target),
                                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return ok ? XmlExportResult::Written : XmlExportResult::WriteFailed;
}

} // namespace song
