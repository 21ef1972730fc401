#pragma once
// The game's command line.

#include <string>
#include <vector>

namespace app {

struct AppOptions {
  bool headless = false;              // --headless: offscreen video even with a display
  int maxFrames = -1;                 // --frames N: quit through the quit state after N frames
  int screenshotAtFrame = -1;         // --screenshot-at N: save a screenshot in frame N (as Print Screen does)
  std::string dataDirectory;          // --data DIR: the program directory (default: the executable's)
  std::string lockDirectory;          // where the single-instance lock lives ("" = the default)
  std::string songPath;               // --song CHART: start straight into this chart
  int difficulty = 3;                 // --difficulty D (0 easy .. 3 expert)
  bool autoplay = false;              // --autoplay: the perfect player presses the keys
  std::string inputScript;            // --input-script FILE: timed input events (app/input_script.h)
  float fixedDt = 0.0f;               // --fixed-dt S: every frame lasts S seconds (0: real time)
  std::vector<float> screenshotTimes; // --screenshot-at-time T (repeatable, ascending)
  float pauseAt = -1.0f;              // --pause-at T: press Esc when the chart reaches T
  bool reportMissing = false;         // --report-missing: list data files asked for and not found
  bool help = false;                  // --help
  std::string error;                  // why the command line was refused ("" when accepted)
};

AppOptions ParseCommandLine(const std::vector<std::string>& args);
AppOptions ParseCommandLine(int argc, char** argv);

constexpr const char* kUsage =
    "usage: strumvale [--headless] [--frames N] [--screenshot-at N] [--data DIR]\n"
    "                 [--input-script FILE] [--fixed-dt S] [--song CHART ...]\n"
    "  --headless   run without a display (offscreen video)\n"
    "  --frames N   quit after N frames\n"
    "  --screenshot-at N  save a screenshot in frame N\n"
    "  --data DIR   the game's data directory (default: the program's directory)\n"
    "  --input-script FILE  play the timed input events of FILE\n"
    "  --song CHART [--difficulty D] [--autoplay]  play a chart at once (D 0..3, default 3)\n"
    "  --fixed-dt S  every frame advances S seconds (0.001 to 1)\n"
    "  --screenshot-at-time T  save a screenshot of the frame at chart time T (repeatable;\n"
    "               times the song never reaches: one of the song-over screen)\n"
    "  --pause-at T  press Esc when the chart reaches time T\n"
    "  --report-missing  at exit, list the data files the game asked for and did not find\n";

} // namespace app
