// strumvale-tool: the project's command-line tool. Commands register
// themselves (command.h); this file dispatches to them.

#include "command.h"

#include "platform/file_system.h"
#include "platform/process_signals.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace tool {
namespace {

// Built on first use, so a registration made during another file's static initialisation finds the
// list already constructed, whatever order the files are initialised in.
std::vector<Command>& CommandList() {
  static std::vector<Command> list;
  return list;
}

std::vector<Inspector>& InspectorList() {
  static std::vector<Inspector> list;
  return list;
}

std::vector<CommandMode>& ModeList() {
  static std::vector<CommandMode> list;
  return list;
}

// The options of the current inspect run, stored so that inspectors can read them through
// InspectOptions() as well as from their run argument.
Args& InspectOptionList() {
  static Args options;
  return options;
}

// Reads at most the first 64 bytes and closes the file before any inspector runs. Inspectors are
// tried in registration order and the first that accepts the path and head wins. A shorter file
// gives a span of only the bytes read, and an empty file gives an empty span. A usage error, an
// unopened file or no accepting inspector all return 2.
int RunInspect(const Args& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: strumvale-tool inspect FILE [options]\n");
    return 2;
  }
  const std::string& path = args[0];
  Args options(args.begin() + 1, args.end());
  InspectOptionList() = options;
  std::vector<std::uint8_t> bytes;
  std::FILE* file = platform::OpenFile(path, "rb");
  if (!file) {
    std::fprintf(stderr, "strumvale-tool: cannot open %s\n", path.c_str());
    return 2;
  }
  std::uint8_t head[64];
  std::size_t read = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  for (const Inspector& inspector : Inspectors()) {
    if (inspector.accepts(path, std::span<const std::uint8_t>(head, read))) {
      return inspector.run(path, options);
    }
  }
  std::fprintf(stderr, "strumvale-tool: no inspector reads %s\n", path.c_str());
  return 2;
}

CommandRegistrar inspectCommand({"inspect", "inspect FILE [options]   print a file as loaded, as JSON", RunInspect});

// Commands are sorted by name; modes and inspectors are printed in registration order.
void PrintUsage() {
  std::fprintf(stderr, "usage: strumvale-tool COMMAND [args]\n");
  std::vector<Command> sorted = Commands();
  std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const Command& command : sorted) std::fprintf(stderr, "  %s\n", command.usage.c_str());
  for (const CommandMode& mode : ModeList()) std::fprintf(stderr, "  %s\n", mode.usage.c_str());
  if (!Inspectors().empty()) {
    std::fprintf(stderr, "inspect reads:\n");
    for (const Inspector& inspector : Inspectors()) std::fprintf(stderr, "  %s\n", inspector.description.c_str());
  }
}

} // namespace

void RegisterCommand(Command command) { CommandList().push_back(std::move(command)); }
void RegisterCommandMode(CommandMode mode) { ModeList().push_back(std::move(mode)); }
void RegisterInspector(Inspector inspector) { InspectorList().push_back(std::move(inspector)); }
const std::vector<Command>& Commands() { return CommandList(); }
const std::vector<Inspector>& Inspectors() { return InspectorList(); }
const Args& InspectOptions() { return InspectOptionList(); }

// A name counts only when a value follows it, and the first match wins: {"--scale", "2"} gives
// "2", but {"--scale"} alone gives the fallback.
std::string OptionValue(const Args& args, const std::string& name, const std::string& fallback) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return fallback;
}

bool HasFlag(const Args& args, const std::string& name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

} // namespace tool

int main(int argc, char** argv) {
  platform::KeepDefaultSignalActions();
  // Running with no command returns 2; asking for help returns 0.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    tool::PrintUsage();
    return argc < 2 ? 2 : 0;
  }
  tool::Args args(argv + 2, argv + argc);
  // Modes are checked before plain commands, so a command whose flag appears anywhere in its
  // arguments goes to that mode. Otherwise it falls through to the plain command of the same name.
  for (const tool::CommandMode& mode : tool::ModeList()) {
    if (mode.command == argv[1] && tool::HasFlag(args, mode.flag)) return mode.run(args);
  }
  for (const tool::Command& command : tool::Commands()) {
    if (command.name == argv[1]) return command.run(args);
  }
  std::fprintf(stderr, "strumvale-tool: unknown command '%s'\n", argv[1]);
  tool::PrintUsage();
  return 2;
}
