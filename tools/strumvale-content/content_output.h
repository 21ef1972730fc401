#pragma once
// Where the content generator writes: a data directory. Files are written
// atomically and only when their bytes changed, so a rerun that produces the
// same data leaves every file (and its time stamp) as it was.

#include <cstdint>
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
  // Every path written so far, in order.
  const std::vector<std::string>& Written() const { return written_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  void Fail(std::string message) { errors_.push_back(std::move(message)); }

private:
  std::string root_;
  std::vector<std::string> written_;
  std::vector<std::string> errors_;
};

} // namespace content
