#pragma once
// The subcommands of strumvale-tool register themselves: each command file
// defines a static CommandRegistrar (or InspectorRegistrar), so adding a
// command is adding a file to this folder.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tool {

using Args = std::vector<std::string>;

struct Command {
  std::string name;             // first word of the command line
  std::string usage;            // one line shown by --help
  int (*run)(const Args& args); // args after the command name; returns the exit code
};

// `strumvale-tool inspect FILE ...` asks each inspector in turn whether it
// reads the file (by name and first bytes); the first that does prints it.
struct Inspector {
  std::string description;
  bool (*accepts)(const std::string& path, std::span<const std::uint8_t> head);
  int (*run)(const std::string& path, const Args& options);
};

// The options after FILE of the running `inspect` command, for inspectors
// whose accepts() depends on a flag (for example --config).
const Args& InspectOptions();

// A mode of a command chosen by a flag, living in a file of its own: when
// the command line names `command` and holds `flag` ("render-test --2d
// OUT.png"), `run` gets the arguments instead of the command.
struct CommandMode {
  std::string command;
  std::string flag;
  std::string usage;
  int (*run)(const Args& args);
};

void RegisterCommand(Command command);
void RegisterCommandMode(CommandMode mode);
void RegisterInspector(Inspector inspector);
const std::vector<Command>& Commands();
const std::vector<Inspector>& Inspectors();

struct CommandRegistrar {
  explicit CommandRegistrar(Command command) { RegisterCommand(std::move(command)); }
};
struct CommandModeRegistrar {
  explicit CommandModeRegistrar(CommandMode mode) { RegisterCommandMode(std::move(mode)); }
};
struct InspectorRegistrar {
  explicit InspectorRegistrar(Inspector inspector) { RegisterInspector(std::move(inspector)); }
};

// Value of "--name VALUE" in args, or `fallback`.
std::string OptionValue(const Args& args, const std::string& name, const std::string& fallback = "");
bool HasFlag(const Args& args, const std::string& name);

} // namespace tool
