#pragma once
// Small helpers shared across the game: paths, random numbers, upper-casing.

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The program directory with a trailing '/': the directory given with
// SetProgramDirectory (the --data option), else the executable's directory.
std::string ProgramDirectory();
void SetProgramDirectory(std::string directory);

// `name` prefixed with `base` when it is not empty, has no ':' after its
// first character (no drive or scheme), does not start with '/' and does not
// name an existing file; otherwise `name` unchanged.
std::string MakeAbsolute(std::string_view name, std::string_view base);

// Up to and including the last '/', else the last '\'; "" when neither.
std::string DirectoryPart(std::string_view path);
// After the last '/', else the last '\'; the whole path when neither.
std::string FileNamePart(std::string_view path);
// Every '\' becomes '/', then every "//" becomes "/".
std::string NormalizePath(std::string_view path);
// Creates every missing directory level ('\' or '/' separators).
bool CreateDirectories(std::string_view path);
// True when a regular file of that name exists (names match in any letter
// case); directories do not count, as they do not open as files.
bool FileExists(std::string_view path);

// Every character through toupper.
std::string ToUpper(std::string_view text);

} // namespace app
