// The notes.mid reader on arbitrary bytes, then the conversion to a chart.

#include "import_fuzz_support.h"
#include "song/import/song_readers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  song::import::ImportedSong song;
  if (!song::import::ReadMidiSong(std::span<const std::uint8_t>(data, size), song)) return 0;
  CheckConvertedSong(song);
  return 0;
}
