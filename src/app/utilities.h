#pragma once
// Where the game finds its data. Text, path and file helpers are in base/
// and platform/file_system.h (MakeAbsolute among them).

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The program directory with a trailing '/': the directory given with
// SetProgramDirectory (the --data option), else the executable's directory.
std::string ProgramDirectory();
void SetProgramDirectory(std::string directory);

} // namespace app
