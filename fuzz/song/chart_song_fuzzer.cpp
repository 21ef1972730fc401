// The notes.chart reader on arbitrary text, then the conversion to a chart.

#include "import_fuzz_support.h"
#include "song/import/song_readers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  song::import::ImportedSong song;
  if (!song::import::ReadChartSong(std::string_view(reinterpret_cast<const char*>(data), size), song)) return 0;
  CheckConvertedSong(song);
  return 0;
}
