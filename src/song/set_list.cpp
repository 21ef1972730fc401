/*
 * Reads set list entries from a data file or from text into per-tier lists of song names and chart
 * paths, then answers lookups by tier and index or by one running index. Load resolves the path
 * and hands the parsed document to Build, which clears all state and fills the lists in two
 * passes. Accessors return an empty string or zero for any tier or index out of range.
 */
#include "song/set_list.h"

#include "platform/file_system.h"
#include "settings/data_file.h"

namespace song {
namespace {

// A static empty string, so out-of-range lookups can still return a const reference that stays
// valid.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

} // namespace

bool SetList::Load(const std::string& path, const std::string& programDirectory) {
  std::string resolved = path;
  if (!path.empty() && path[0] != '/' && !platform::FileExists(path)) {
    // The directory is joined to the name by plain concatenation.
    resolved = (programDirectory.empty() ? platform::ExecutableDirectory() : programDirectory) + path;
  }
  CDataFile document(resolved);
  // Build runs even when the file did not open, so the list is then empty; the return value is
  // what reports the failure.
  Build(document);
  return document.Opened();
}

void SetList::LoadFromText(std::string_view text) { Build(CDataFile::FromText(text)); }

void SetList::Build(const CDataFile& document) {
  tierNames_.clear();
  songNames_.clear();
  songCharts_.clear();
  songCount_ = 0;
  // The tier count is the number of TIER entries, and tier numbers must fall below it: tiers
  // numbered 0 and 5 give a count of 2, so tier 5 is dropped and tier 1 keeps an empty name.
  const int tierCount = document.CountSections("TIER");
  tierNames_.resize(static_cast<std::size_t>(tierCount));
  songNames_.resize(static_cast<std::size_t>(tierCount));
  songCharts_.resize(static_cast<std::size_t>(tierCount));
  auto validTier = [&](int tier) { return tier >= 0 && tier < tierCount; };
  for (const DataNode& node : document.Sections()) {
    if (node.name == "TIER" && node.values.size() >= 2) {
      int tier = EntryInt(&node, 0, -1);
      if (validTier(tier)) tierNames_[static_cast<std::size_t>(tier)] = node.values[1];
    }
  }
  // A second pass, so a song may come before its tier's entry in the file.
  for (const DataNode& node : document.Sections()) {
    if (node.name == "SONG" && node.values.size() >= 3) {
      int tier = EntryInt(&node, 0, -1);
      if (!validTier(tier)) continue;
      songNames_[static_cast<std::size_t>(tier)].push_back(node.values[1]);
      songCharts_[static_cast<std::size_t>(tier)].push_back(node.values[2]);
      ++songCount_;
    }
  }
}

const std::string& SetList::TierName(int tier) const {
  return tier >= 0 && tier < TierCount() ? tierNames_[static_cast<std::size_t>(tier)] : EmptyText();
}

int SetList::SongCountInTier(int tier) const {
  return tier >= 0 && tier < TierCount() ? static_cast<int>(songNames_[static_cast<std::size_t>(tier)].size()) : 0;
}

const std::string& SetList::SongName(int tier, int index) const {
  if (index < 0 || index >= SongCountInTier(tier)) return EmptyText();
  return songNames_[static_cast<std::size_t>(tier)][static_cast<std::size_t>(index)];
}

const std::string& SetList::SongChart(int tier, int index) const {
  if (index < 0 || index >= SongCountInTier(tier)) return EmptyText();
  return songCharts_[static_cast<std::size_t>(tier)][static_cast<std::size_t>(index)];
}

std::optional<std::string> SetList::SongAt(int flatIndex) const {
  if (songCount_ == 0) return std::nullopt;
  // A negative index starts past every song and lands in the fallback. With tiers of 2 and 3
  // songs, index 3 skips tier 0's 2 songs and returns tier 1's song 1.
  int i = flatIndex < 0 ? songCount_ : flatIndex;
  for (int tier = 0; tier < TierCount(); ++tier) {
    int count = SongCountInTier(tier);
    if (i < count) return SongChart(tier, i);
    i -= count;
  }
  // Past the last tier: the first song of tier 0 (the first song at all
  // when tier 0 is empty).
  for (int tier = 0; tier < TierCount(); ++tier) {
    if (SongCountInTier(tier) > 0) return SongChart(tier, 0);
  }
  return std::nullopt;
}

} // namespace song
