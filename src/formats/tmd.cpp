/*
 * Reads and writes .tmd files by passing them whole to the shared model-content reader and writer,
 * with the flag false in both directions.
 */
#include "formats/tmd.h"

#include "formats/parse_support.h"

namespace formats {

bool ReadTmd(std::span<const std::uint8_t> bytes, TmdFile& out, std::string* error) {
  detail::Parser p(bytes, "tmd");
  out = TmdFile{};
  bool ok = detail::ReadModelContent(p, false, out);
  return p.Finish(ok, error);
}

std::vector<std::uint8_t> WriteTmd(const TmdFile& file) {
  ByteWriter out;
  detail::WriteModelContent(out, false, file);
  return std::move(out.Data());
}

} // namespace formats
