#pragma once
// Where the content generator writes: a data directory. Files are written
// atomically and only when their bytes changed, so a rerun that produces the
// same data leaves every file (and its time stamp) as it was. Generators may
// write from several threads at once.

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace content {

class Output {
public:
  explicit Output(std::string root);

  // Writes `relativePath` (with '/' separators, stored in the case given)
  // under the root, creating folders. Returns false and records the reason on
  // failure.
  bool Write(std::string_view relativePath, std::span<const std::uint8_t> bytes);
  bool WriteText(std::string_view relativePath, std::string_view text);

  const std::string& Root() const { return root_; }
  // Every path written so far, sorted.
  std::vector<std::string> Written() const;
  std::vector<std::string> Errors() const;
  void Fail(std::string message);

private:
  std::string root_;
  mutable std::mutex lock_;
  std::vector<std::string> written_;
  std::vector<std::string> errors_;
};

} // namespace content
