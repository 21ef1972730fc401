/*
 * Finds the next free screenshot number by scanning the SCREENSHOTS directory. Each .bmp entry
 * yields the number its name starts with, and the smallest number no entry holds is chosen.
 */
#include "app/screenshots.h"

#include "base/text.h"

#include <set>
#include <string_view>

namespace app {

int ScreenshotNumberOf(const platform::DirectoryEntry& entry) {
  // The length must exceed 4, so that at least one character comes before ".bmp". Only the last
  // three characters are compared, case-insensitively; for example "12.bmp" yields 12.
  if (entry.isDirectory || entry.name.size() <= 4 ||
      !base::EqualsNoCase(std::string_view(entry.name).substr(entry.name.size() - 3), "BMP")) {
    return -1;
  }
  // atoi without its undefined behaviour on numbers out of range.
  int number = base::ParseLeadingInt(std::string_view(entry.name).substr(0, entry.name.size() - 4));
  return number >= 0 ? number : -1;
}

int NextScreenshotNumber(const std::vector<platform::DirectoryEntry>& entries) {
  std::set<int> taken;
  for (const platform::DirectoryEntry& entry : entries) {
    int number = ScreenshotNumberOf(entry);
    if (number >= 0) taken.insert(number);
  }
  int next = 0;
  while (taken.count(next)) ++next;
  return next;
}

std::string NextScreenshotPath(const std::string& programDirectory) {
  std::string directory = programDirectory + "SCREENSHOTS/";
  if (!platform::CreateDirectories(directory)) return {};
  std::string resolved = platform::ResolvePath(directory);
  // Makes sure a '/' separates the directory from the file name.
  if (resolved.empty() || resolved.back() != '/') resolved += '/';
  return resolved + std::to_string(NextScreenshotNumber(platform::ListDirectory(resolved))) + ".bmp";
}

} // namespace app
