// The set list on arbitrary text: tiers and songs are read or skipped, and
// every lookup by tier, index and flat index stays in bounds.

#include "song/set_list.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  song::SetList list;
  list.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  int songs = 0;
  for (int tier = -1; tier <= list.TierCount(); ++tier) {
    (void)list.TierName(tier);
    const int count = list.SongCountInTier(tier);
    if (count < 0) std::abort();
    if (tier >= 0 && tier < list.TierCount()) songs += count;
    for (int index = -1; index <= count; ++index) {
      (void)list.SongName(tier, index);
      (void)list.SongChart(tier, index);
    }
  }
  if (songs != list.SongCount()) std::abort();
  for (int flat : {-1, 0, 1, list.SongCount() - 1, list.SongCount(), list.SongCount() + 5, 1 << 30}) {
    const auto song = list.SongAt(flat);
    if (list.SongCount() == 0 && song) std::abort();
  }
  return 0;
}
