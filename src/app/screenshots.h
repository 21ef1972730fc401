#pragma once
// Screenshot file numbering: pictures are saved as SCREENSHOTS/<n>.bmp with
// the smallest n not yet taken.

#include "platform/file_system.h"

#include <string>
#include <vector>

namespace app {

// The number a directory entry takes: entries that are not directories,
// whose name is longer than 4 characters and ends in "BMP" (any case) take
// the number read (as atoi does) from the name without its last four
// characters. -1 for any other entry.
int ScreenshotNumberOf(const platform::DirectoryEntry& entry);

// The smallest n >= 0 no entry takes.
int NextScreenshotNumber(const std::vector<platform::DirectoryEntry>& entries);

// Creates "SCREENSHOTS/" under `programDirectory` and returns the full path
// of the next free picture ("" when the directory cannot be created).
std::string NextScreenshotPath(const std::string& programDirectory);

} // namespace app
