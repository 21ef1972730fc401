/*
 * Reads and writes scene files: three floats each for the ambient and background colours, in r, g,
 * b order, followed by the model content handled with its flag set to true.
 */
#include "formats/tsn.h"

#include "formats/parse_support.h"

namespace formats {

bool ReadTsn(std::span<const std::uint8_t> bytes, TsnFile& out, std::string* error) {
  detail::Parser p(bytes, "tsn");
  out = TsnFile{};
  out.ambient = {p.in.F32(), p.in.F32(), p.in.F32()};
  out.background = {p.in.F32(), p.in.F32(), p.in.F32()};
  // The model content is read only when the six colour floats came through without error.
  bool ok = p.Ok() && detail::ReadModelContent(p, true, out);
  return p.Finish(ok, error);
}

std::vector<std::uint8_t> WriteTsn(const TsnFile& file) {
  ByteWriter out;
  for (const Color3f& color : {file.ambient, file.background}) {
    out.F32(color.r);
    out.F32(color.g);
    out.F32(color.b);
  }
  detail::WriteModelContent(out, true, file);
  return std::move(out.Data());
}

} // namespace formats
