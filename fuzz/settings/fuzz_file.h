#pragma once
// One scratch file per fuzzer process that each input is written to, so the
// readers are exercised through their real file path.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzz {

inline const std::string& ScratchDirectory() {
  static const std::string directory = [] {
    std::string pattern = "/tmp/strumvale-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return directory;
}

inline std::string WriteScratch(const char* name, const std::uint8_t* data, std::size_t size) {
  std::string path = ScratchDirectory() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

} // namespace fuzz
