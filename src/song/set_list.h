#pragma once
// The set list: songs grouped into numbered tiers, read from
// "SONGS/setlist.dat" (entries <TIER>:number:name and
// <SONG>:tier:display name:chart path, in any order; songs keep their file
// order within a tier). Entries naming a tier outside 0..TierCount()-1 are
// skipped, as are entries with too few values.

#include <optional>
#include <string>
#include <vector>

class CDataFile;

namespace song {

class SetList {
public:
  // Reads the set list; a relative name that does not open as given is
  // taken from `programDirectory` (default: the executable's directory). A
  // missing file gives an empty list. Returns false when it could not be read.
  bool Load(const std::string& path = "SONGS/setlist.dat", const std::string& programDirectory = {});
  // The same from text in memory.
  void LoadFromText(std::string_view text);

  int TierCount() const { return static_cast<int>(tierNames_.size()); }
  int SongCount() const { return songCount_; }
  const std::string& TierName(int tier) const;
  int SongCountInTier(int tier) const;
  const std::string& SongName(int tier, int index) const;
  const std::string& SongChart(int tier, int index) const;

  // Songs are numbered tier by tier; an index past the last song yields the
  // first song of tier 0. An empty list yields no song.
  std::optional<std::string> SongAt(int flatIndex) const;

private:
  void Build(const CDataFile& document);

  std::vector<std::string> tierNames_;
  std::vector<std::vector<std::string>> songNames_;
  std::vector<std::vector<std::string>> songCharts_;
  int songCount_ = 0;
};

} // namespace song
