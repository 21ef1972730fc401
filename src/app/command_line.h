#pragma once
// The game's command line.

#include <string>
#include <vector>

namespace app {

struct AppOptions {
  bool headless = false;      // --headless: offscreen video even with a display
  int maxFrames = -1;         // --frames N: quit through the quit state after N frames
  int screenshotAtFrame = -1; // --screenshot-at N: save a screenshot in frame N (as Print Screen does)
  std::string dataDirectory;  // --data DIR: the program directory (default: the executable's)
  std::string lockDirectory;  // where the single-instance lock lives ("" = the default)
  std::string inputScript;    // --input-script FILE: timed input events (app/input_script.h)
  float fixedDt = 0.0f;       // --fixed-dt S: every frame lasts S seconds (0: real time)
  bool help = false;          // --help
  std::string error;          // why the command line was refused ("" when accepted)
};

AppOptions ParseCommandLine(const std::vector<std::string>& args);
AppOptions ParseCommandLine(int argc, char** argv);

constexpr const char* kUsage =
    "usage: strumvale [--headless] [--frames N] [--screenshot-at N] [--data DIR]\n"
    "                 [--input-script FILE] [--fixed-dt S]\n"
    "  --headless   run without a display (offscreen video)\n"
    "  --frames N   quit after N frames\n"
    "  --screenshot-at N  save a screenshot in frame N\n"
    "  --data DIR   the game's data directory (default: the program's directory)\n"
    "  --input-script FILE  play the timed input events of FILE\n"
    "  --fixed-dt S  every frame advances S seconds (0.001 to 1)\n";

} // namespace app
