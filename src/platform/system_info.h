#pragma once
// Facts about the machine for hardware detection and start-up checks.

#include <string>
#include <string_view>

namespace platform {

// Processor speed in MHz ("cpu MHz" of /proc/cpuinfo, rounded); -1 when
// unreadable.
int ProcessorMHz();
// Total physical memory in MB (MemTotal of /proc/meminfo); -1 when unreadable.
long MemoryMB();

struct OsVersion {
  std::string name;    // e.g. "Linux"
  std::string release; // e.g. "6.1.0-13-amd64"
  int major = -1;
  int minor = -1;
};
OsVersion GetOsVersion();

// The parsers behind the functions above, on the text of the /proc files.
int ParseCpuMHz(std::string_view cpuinfo);
long ParseMemTotalMB(std::string_view meminfo);

} // namespace platform
