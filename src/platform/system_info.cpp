/*
 * Reads machine facts on Linux. Processor speed and total memory come from the text of
 * /proc/cpuinfo and /proc/meminfo: ReadProcFile loads the whole file, and FindValue finds its
 * "key: value" line. The kernel name and release come from uname. The public parsers take text
 * rather than a path, so they also work on given strings. Each returns -1 when its key is missing
 * or its value is out of range, and an empty or unreadable file gives the same -1.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// Returns an empty string when the file cannot be opened; the parsers then treat the key as
// missing.
std::string ReadProcFile(const char* path) {
  std::string text;
  std::FILE* file = std::fopen(path, "r");
  if (!file) return text;
  char buffer[4096];
  std::size_t got;
  // /proc files report no size; read to the end, with a sane limit.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (std::size_t{1} << 22)) {
    text.append(buffer, got);
  }
  std::fclose(file);
  return text;
}

// The value after the ':' of the first line whose key (before the ':',
// trailing blanks removed) equals `key`.
bool FindValue(std::string_view text, std::string_view key, std::string& value) {
  std::size_t start = 0;
  // Walks the text line by line, and a last line without a newline ends at the text's end. The
  // value keeps its leading blanks, which strtod and strtoll skip.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = line.substr(0, colon);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
      if (name == key) {
        value = std::string(line.substr(colon + 1));
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

} // namespace

int ParseCpuMHz(std::string_view cpuinfo) {
  std::string value;
  // Only the first "cpu MHz" line counts. Example: " 2893.704" parses to 2893.704 and rounds to
  // 2894.
  if (!FindValue(cpuinfo, "cpu MHz", value)) return -1;
  char* end = nullptr;
  double mhz = std::strtod(value.c_str(), &end);
  // Rejects text with no number, NaN or infinity, and values of zero or less or above a million
  // MHz.
  if (end == value.c_str() || !std::isfinite(mhz) || mhz <= 0 || mhz > 1e6) return -1;
  return static_cast<int>(std::lround(mhz));
}

long ParseMemTotalMB(std::string_view meminfo) {
  std::string value;
  if (!FindValue(meminfo, "MemTotal", value)) return -1;
  char* end = nullptr;
  // The value carries a unit, as in "16318412 kB"; strtoll stops at the blank before it. 16318412
  // / 1024 gives 15935 MB, truncated.
  long long kilobytes = std::strtoll(value.c_str(), &end, 10);
  // Values above 2^50 kB are refused.
  if (end == value.c_str() || kilobytes <= 0 || kilobytes > (1LL << 50)) return -1;
  return static_cast<long>(kilobytes / 1024);
}

int ProcessorMHz() { return ParseCpuMHz(ReadProcFile("/proc/cpuinfo")); }

long MemoryMB() { return ParseMemTotalMB(ReadProcFile("/proc/meminfo")); }

OsVersion GetOsVersion() {
  OsVersion version;
  utsname names{};
  // On failure every field keeps its default: empty strings and -1.
  if (::uname(&names) != 0) return version;
  version.name = names.sysname;
  version.release = names.release;
  // A release such as "6.1.0-13-amd64" gives major 6 and minor 1. When two numbers cannot be read,
  // both fall back to -1, while name and release are still kept.
  if (std::sscanf(names.release, "%d.%d", &version.major, &version.minor) != 2) {
    version.major = version.minor = -1;
  }
  return version;
}

} // namespace platform
