#include "app/screenshots.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>

namespace app {
namespace {

bool EndsInBmp(const std::string& name) {
  std::size_t n = name.size();
  return std::toupper(static_cast<unsigned char>(name[n - 3])) == 'B' &&
         std::toupper(static_cast<unsigned char>(name[n - 2])) == 'M' &&
         std::toupper(static_cast<unsigned char>(name[n - 1])) == 'P';
}

// atoi without its undefined behaviour on numbers out of range: leading
// blanks, a sign and digits; the value saturates at the int limits.
int ReadLeadingNumber(const std::string& text) {
  const char* begin = text.c_str();
  long value = std::strtol(begin, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

} // namespace

int ScreenshotNumberOf(const platform::DirectoryEntry& entry) {
  if (entry.isDirectory || entry.name.size() <= 4 || !EndsInBmp(entry.name)) return -1;
  int number = ReadLeadingNumber(entry.name.substr(0, entry.name.size() - 4));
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
  if (resolved.empty() || resolved.back() != '/') resolved += '/';
  return resolved + std::to_string(NextScreenshotNumber(platform::ListDirectory(resolved))) + ".bmp";
}

} // namespace app
