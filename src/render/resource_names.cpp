#include "render/resource_names.h"

#include "base/text.h"
#include "platform/file_system.h"

namespace render {

std::string Extension3(std::string_view name) {
  return name.size() < 3 ? std::string() : base::ToUpper(name.substr(name.size() - 3));
}

namespace {

// A ':' found at index 0, or none at all, counts as no drive letter. An
// absolute path of this system counts as one too.
bool HasDrivePart(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return (colon != std::string_view::npos && colon != 0) || name.front() == '/';
}

} // namespace

std::string NormalizeKey(std::string_view name, std::string_view gameFolder) {
  std::string key;
  if (!name.empty() && !HasDrivePart(name) && !platform::FileExists(name)) key = gameFolder;
  key += name;
  key = base::ToUpper(key);
  for (char& c : key)
    if (c == '\\') c = '/';
  std::string collapsed;
  collapsed.reserve(key.size());
  for (char c : key) {
    if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
    collapsed += c;
  }
  return collapsed;
}

} // namespace render
