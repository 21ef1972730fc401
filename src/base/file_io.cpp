/*
 * Reads a whole file into a byte vector with C stdio, finding its size by seeking to the end and
 * refusing files above maxBytes before allocating. On any failure the vector is left empty and
 * false is returned.
 */
#include "base/file_io.h"

#include <cstdio>

namespace base {

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
  out.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && static_cast<unsigned long>(size) <= maxBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<std::size_t>(size));
    ok = std::fread(out.data(), 1, out.size(), file) == out.size();
  }
  std::fclose(file);
  // A short read also clears the vector, so callers never see partial contents.
  if (!ok) out.clear();
  return ok;
}

} // namespace base
