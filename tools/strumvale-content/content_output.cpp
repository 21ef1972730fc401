/*
 * Writes generated files below a root folder and skips any file whose bytes on disk already match.
 * Paths written and failure messages share one mutex, so generators may write from several threads
 * at once.
 */
#include "content_output.h"

#include "formats/binary_io.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace content {
namespace {

// A missing or unreadable file gives an error code and counts as different, so it gets written;
// the size check avoids reading files that cannot match.
bool SameBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) != bytes.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return old.size() == bytes.size() && std::equal(old.begin(), old.end(), bytes.begin(), [](char a, std::uint8_t b) {
           return static_cast<std::uint8_t>(a) == b;
         });
}

} // namespace

Output::Output(std::string root) : root_(std::move(root)) {
  // The trailing '/' lets Write join root and relative path by plain concatenation; an empty root
  // keeps paths relative to the working folder.
  if (!root_.empty() && root_.back() != '/') root_ += '/';
}

bool Output::Write(std::string_view relativePath, std::span<const std::uint8_t> bytes) {
  std::filesystem::path path = root_ + std::string(relativePath);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    Fail(std::string(relativePath) + ": cannot create its folder: " + ec.message());
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Recorded before the comparison, so unchanged files still appear in Written().
    written_.emplace_back(relativePath);
  }
  // Leaving an identical file alone keeps its time stamp.
  if (SameBytes(path, bytes)) return true;
  if (!formats::WriteFileAtomic(path.string(), bytes)) {
    Fail(std::string(relativePath) + ": cannot write the file");
    return false;
  }
  return true;
}

std::vector<std::string> Output::Written() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> sorted = written_;
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

std::vector<std::string> Output::Errors() const {
  std::lock_guard<std::mutex> hold(lock_);
  return errors_;
}

void Output::Fail(std::string message) {
  std::lock_guard<std::mutex> hold(lock_);
  errors_.push_back(std::move(message));
}

bool Output::WriteText(std::string_view relativePath, std::string_view text) {
  // The text's characters are written as raw bytes with no terminator.
  return Write(relativePath, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

} // namespace content
