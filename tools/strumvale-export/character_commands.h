#pragma once
// The skinned mesh (tsm), skinned animation (tsa) and scene (tsn)
// subcommands of strumvale-export. Each takes the arguments after its name
// and returns the tool's exit code.

#include <string>
#include <vector>

namespace export_tool {

int RunTsm(const std::vector<std::string>& args);
int RunTsa(const std::vector<std::string>& args);
int RunTsn(const std::vector<std::string>& args);

// The usage lines of the three subcommands.
const char* CharacterUsage();

} // namespace export_tool
