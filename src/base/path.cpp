/*
 * Splits a path at its last '/' or '\' into a directory part and a file name, and reads the file
 * name's extension. All three functions scan from the end, so only the final separator matters.
 */
#include "base/path.h"

#include "base/text.h"

namespace base {

std::string DirectoryPart(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string FileNamePart(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string(path) : std::string(path.substr(cut + 1));
}

std::string LowerExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot before the last separator belongs to a directory name, so "dir.v2/file" gives no
  // extension, while "a/b.TXT" gives ".txt".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return ToLower(path.substr(dot));
}

} // namespace base
