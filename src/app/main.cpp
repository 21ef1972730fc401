// The game's entry point.

#include "app/command_line.h"
#include "app/game.h"
#include "platform/file_system.h"

#include <cstdio>

int main(int argc, char** argv) {
  app::AppOptions options = app::ParseCommandLine(argc, argv);
  // A parse error prints the message and the usage text to stderr and exits with status 2, before
  // any other option is looked at.
  if (!options.error.empty()) {
    std::fprintf(stderr, "strumvale: %s\n%s", options.error.c_str(), app::kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(app::kUsage, stdout);
    return 0;
  }
  // A data directory given on the command line must exist before the game starts; an empty one is
  // left to the default.
  if (!options.dataDirectory.empty() && !platform::IsDirectory(options.dataDirectory)) {
    std::fprintf(stderr, "strumvale: no data directory %s\n", options.dataDirectory.c_str());
    return 2;
  }
  return app::RunGame(options);
}
