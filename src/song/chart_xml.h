#pragma once
// Developer export of a loaded chart as an XML song file, one file per
// difficulty, written next to the backing audio as songeasy.sng,
// songmedium.sng, songhard.sng and songexpert.sng.

#include <string>

namespace song {

class SongChart;

enum class XmlExportResult {
  Written,
  NoNotes,     // the difficulty has no notes (base score 0)
  SameAsChart, // the target is the chart being played; never overwritten
  WriteFailed,
};

// The file the export of `difficulty` writes to.
std::string ChartXmlPath(const SongChart& chart, int difficulty);
// The XML text for `difficulty`. Stores each note's time recomputed from its
// tick back into the note, as the export always has.
std::string ChartXmlText(SongChart& chart, int difficulty);
// Writes the file through a temporary name renamed over the target.
XmlExportResult ExportChartXml(SongChart& chart, int difficulty);

} // namespace song
