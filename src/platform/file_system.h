#pragma once
// Files and directories as the game sees them. The game builds names with
// '\' or '/' separators and in upper or mixed case; every name it opens goes
// through ResolvePath, which matches each component case-insensitively
// against what is on disk, so a data set can be stored in any letter case.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// '\' becomes '/', runs of '/' become one.
std::string NormalizeSeparators(std::string_view name);

// The path on disk that `name` refers to: separators normalised and every
// existing component matched case-insensitively (an exact match wins).
// Components that do not exist are kept as given, so the result can be used
// to create a new file inside an existing directory.
std::string ResolvePath(std::string_view name);

// Opens a file by a game name (resolved as above) with an fopen mode. A
// file opened for reading that is not there is counted as missing (below).
std::FILE* OpenFile(std::string_view name, const char* mode);

// Files the game asked to read that were not there, since start or the last
// reset: the count, and the first names (a bounded list) for reports.
std::size_t MissingFileCount();
std::vector<std::string> MissingFiles();
void ResetMissingFiles();

bool FileExists(std::string_view name);
bool IsDirectory(std::string_view name);

// The make-absolute rule: `name` prefixed with `base` when it is not empty,
// has no ':' after its first character (no drive or scheme), does not start
// with '/' and does not name an existing file; otherwise `name` unchanged.
std::string MakeAbsolute(std::string_view name, std::string_view base);

// Reads a whole file by a game name; false when it cannot be opened or read
// or is larger than maxBytes.
bool ReadFile(std::string_view name, std::vector<std::uint8_t>& out, std::size_t maxBytes = std::size_t{1} << 30);

// Creates every missing directory level of `path` (either separator).
bool CreateDirectories(std::string_view path);

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;
};
// The entries of a directory (without "." and ".."), unsorted; empty when it
// cannot be listed.
std::vector<DirectoryEntry> ListDirectory(std::string_view path);

// The directory holding the running executable, with a trailing '/'.
std::string ExecutableDirectory();

bool SetWorkingDirectory(std::string_view path);

// Forgets cached directory listings (after files were created or removed by
// other programs; the resolver refreshes a listing by itself on a miss).
void ClearPathCache();

} // namespace platform
