#pragma once
// A fresh directory under the system temp directory, removed with its
// contents when the fixture ends. Shared by tests that touch files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace test {

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "strumvale-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing '/'.
  std::string Path() const { return path_ + "/"; }
  std::string File(std::string_view name) const { return Path() + std::string(name); }

  // Writes a file (creating its directories) and returns its full path.
  std::string Write(std::string_view name, std::string_view contents) const {
    std::filesystem::path full = std::filesystem::path(path_) / std::string(name);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return full.string();
  }
  std::string Write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
    return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  std::string Read(std::string_view name) const {
    std::ifstream in(std::filesystem::path(path_) / std::string(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

private:
  std::string path_;
};

} // namespace test
